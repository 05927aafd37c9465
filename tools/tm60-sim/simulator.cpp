#include "simulator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string Hex(const std::uint8_t* data, std::size_t n) {
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", data[i]);
        s += buf;
    }
    return s;
}

} // namespace

Simulator::Simulator(SimOptions options)
    : o_(std::move(options)), module_(o_), control_(o_.control) {}

Simulator::~Simulator() {
    if (ctx_) {
        modbus_set_socket(ctx_, -1);
        modbus_free(ctx_);
    }
    for (int fd : capture_)
        if (fd >= 0)
            ::close(fd);
}

void Simulator::Log(const char* what, const std::uint8_t* data, std::size_t n) const {
    if (o_.verbose)
        std::fprintf(stderr, "tm60-sim: %s %s\n", what, Hex(data, n).c_str());
}

modbus_t* Simulator::NewContext() {
    const LineSetting& l = module_.line();
    // The device name is never opened: the master descriptor is handed over instead.
    modbus_t* ctx =
        modbus_new_rtu("/dev/null", l.baud > 0 ? l.baud : 9600, l.parity, 8, l.stopBits);
    if (!ctx)
        return nullptr;
    modbus_set_slave(ctx, module_.address());
    modbus_set_socket(ctx, line_.master());
    modbus_set_byte_timeout(ctx, 0, 200000);
    return ctx;
}

void Simulator::RenewContext() {
    modbus_set_socket(ctx_, -1);
    modbus_free(ctx_);
    ctx_ = NewContext();
}

bool Simulator::Start(std::string& error) {
    if (!line_.Open(o_.link, module_.line().baud, error))
        return false;
    if (::pipe(capture_) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    ::fcntl(capture_[0], F_SETFL, ::fcntl(capture_[0], F_GETFL) | O_NONBLOCK);
    control_.Prime();
    ctx_ = NewContext();
    if (!ctx_) {
        error = "cannot create the Modbus context";
        return false;
    }
    const LineSetting& l = module_.line();
    std::fprintf(stderr, "tm60-sim: TM60%c at address %d, %d 8%c%d, on %s (%s)\n", o_.model,
                 module_.address(), l.baud, l.parity, l.stopBits, o_.link.c_str(),
                 line_.slaveName().c_str());
    return true;
}

void Simulator::Serve(std::uint8_t* req, int length) {
    Log("request", req, static_cast<std::size_t>(length));
    const Faults& f = o_.faults;
    if (!line_.LineMatches(module_.line())) {
        if (o_.verbose)
            std::fprintf(stderr, "tm60-sim: line setting differs, not answered\n");
        return;
    }
    if (f.silent || f.babble)
        return;
    // The firmware serves address 0 like its own address; libmodbus would treat it as a
    // broadcast and stay silent.
    if (req[0] == 0)
        req[0] = static_cast<std::uint8_t>(module_.address());
    module_.BeforeRequest(f.sentinel);

    const bool refused = module_.Refuses(req, length);
    if (refused)
        std::fprintf(stderr, "tm60-sim: station address %d refused: it takes 1 to 247\n",
                     req[4] << 8 | req[5]);

    modbus_set_socket(ctx_, capture_[1]);
    if (f.exception > 0)
        modbus_reply_exception(ctx_, req, static_cast<unsigned>(f.exception));
    else if (refused)
        modbus_reply_exception(ctx_, req, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
    else
        modbus_reply(ctx_, req, length, module_.mapping());
    modbus_set_socket(ctx_, line_.master());
    std::vector<std::uint8_t> reply(512);
    const ssize_t n = ::read(capture_[0], reply.data(), reply.size());
    reply.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (f.exception == 0 && !refused)
        module_.AfterRequest(req, length);
    if (reply.empty())
        return;
    if (f.badCrc)
        reply.back() ^= 0x5A;

    const std::vector<std::uint8_t> stray = {0xFF, 0x00, 0x55};
    if (f.doubled) {
        const std::vector<std::uint8_t> once = reply;
        reply.insert(reply.end(), once.begin(), once.end());
    }
    if (f.noiseBefore)
        reply.insert(reply.begin(), stray.begin(), stray.end());
    if (f.noiseAfter)
        reply.insert(reply.end(), stray.begin(), stray.end());

    Log("reply", reply.data(), reply.size());
    if (f.splitMs > 0 && reply.size() > 1) {
        const std::size_t half = reply.size() / 2;
        line_.WriteAll(reply.data(), half);
        std::this_thread::sleep_for(std::chrono::milliseconds(f.splitMs));
        line_.WriteAll(reply.data() + half, reply.size() - half);
    } else {
        line_.WriteAll(reply.data(), reply.size());
    }
    if (f.noise)
        noiseAt_ = Clock::now() + std::chrono::seconds(1);

    // Address and line changes take effect for the next request.
    const LineSetting& l = module_.line();
    if (modbus_get_slave(ctx_) != module_.address() || l.baud != o_.baud || l.parity != o_.parity ||
        l.stopBits != o_.stopBits) {
        o_.baud = l.baud;
        o_.parity = l.parity;
        o_.stopBits = l.stopBits;
        RenewContext();
    }
}

int Simulator::Run(const volatile std::sig_atomic_t& stop, int wakeFd) {
    std::vector<std::uint8_t> req(MODBUS_RTU_MAX_ADU_LENGTH);
    while (!stop) {
        if (auto faults = control_.Poll(o_.verbose))
            o_.faults = *faults;
        pollfd fds[2] = {{line_.master(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, 10);
        if (stop)
            break;
        const auto now = Clock::now();
        if (o_.faults.babble && now >= nextBabble_) {
            std::uint8_t junk[64];
            for (auto& b : junk)
                b = static_cast<std::uint8_t>(rng_() & 0xFF);
            [[maybe_unused]] const ssize_t w = ::write(line_.master(), junk, sizeof junk);
            nextBabble_ = now + std::chrono::milliseconds(10);
        }
        if (now >= noiseAt_) {
            noiseAt_ = Clock::time_point::max();
            const std::uint8_t stray[] = {0xFF, static_cast<std::uint8_t>(rng_() & 0xFF), 0x00};
            line_.WriteAll(stray, sizeof stray);
        }
        if (ready <= 0 || !(fds[0].revents & POLLIN))
            continue;
        const int rc = modbus_receive(ctx_, req.data());
        if (rc > 0) {
            Serve(req.data(), rc);
        } else if (rc == 0) {
            // A request for another station. libmodbus would now swallow the next frame
            // as that station's answer; a fresh context forgets it.
            RenewContext();
        } else if (o_.verbose) {
            std::fprintf(stderr, "tm60-sim: bad frame: %s\n", modbus_strerror(errno));
        }
    }
    return 0;
}
