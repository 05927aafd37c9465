// tm60-sim: one TM60 module on a pseudo-terminal, served by libmodbus's RTU slave.
#include "sim_module.h"
#include "sim_options.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <modbus.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int g_wakePipe[2] = {-1, -1};
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(g_wakePipe[1], &c, 1);
}

std::string Hex(const std::uint8_t* data, std::size_t n) {
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", data[i]);
        s += buf;
    }
    return s;
}

speed_t SpeedOf(int rate) {
    switch (rate) {
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        return B0; // no standard speed: never matches
    }
}

// Writes all bytes to the non-blocking master side, waiting at most a second.
void WriteAll(int fd, const std::uint8_t* data, std::size_t n) {
    const auto until = Clock::now() + std::chrono::seconds(1);
    std::size_t done = 0;
    while (done < n && Clock::now() < until) {
        const ssize_t w = ::write(fd, data + done, n - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 20);
        }
    }
}

class Simulator {
public:
    explicit Simulator(SimOptions options) : o_(std::move(options)), module_(o_) {}
    ~Simulator();
    bool Start(std::string& error);
    int Run();

private:
    modbus_t* NewContext();
    bool LineMatches();
    void Serve(std::uint8_t* req, int length);
    void CheckControlFile(bool armed = true);
    void Log(const char* what, const std::uint8_t* data, std::size_t n) {
        if (o_.verbose)
            std::fprintf(stderr, "tm60-sim: %s %s\n", what, Hex(data, n).c_str());
    }

    SimOptions o_;
    SimModule module_;
    int master_ = -1;
    int slave_ = -1;
    int capture_[2] = {-1, -1};
    modbus_t* ctx_ = nullptr;
    bool linked_ = false;
    std::mt19937 rng_{std::random_device{}()};
    Clock::time_point noiseAt_ = Clock::time_point::max();
    Clock::time_point nextBabble_ = Clock::now();
    struct timespec controlStamp_ {};
    off_t controlSize_ = -1;
    ino_t controlInode_ = 0;
};

Simulator::~Simulator() {
    if (ctx_) {
        modbus_set_socket(ctx_, -1);
        modbus_free(ctx_);
    }
    if (linked_) {
        struct stat st {};
        if (::lstat(o_.link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(o_.link.c_str());
    }
    for (int fd : {master_, slave_, capture_[0], capture_[1]})
        if (fd >= 0)
            ::close(fd);
}

modbus_t* Simulator::NewContext() {
    const LineSetting& l = module_.line();
    // The device name is never opened: the master descriptor is handed over instead.
    modbus_t* ctx =
        modbus_new_rtu("/dev/null", l.baud > 0 ? l.baud : 9600, l.parity, 8, l.stopBits);
    if (!ctx)
        return nullptr;
    modbus_set_slave(ctx, module_.address());
    modbus_set_socket(ctx, master_);
    modbus_set_byte_timeout(ctx, 0, 200000);
    return ctx;
}

bool Simulator::Start(std::string& error) {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, SpeedOf(module_.line().baud) != B0 ? SpeedOf(module_.line().baud) : B9600);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (::pipe(capture_) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    ::fcntl(capture_[0], F_SETFL, ::fcntl(capture_[0], F_GETFL) | O_NONBLOCK);

    struct stat st {};
    if (::lstat(o_.link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = o_.link + " exists and is not a symlink";
        return false;
    }
    const std::string tmp = o_.link + ".tmp" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(name, tmp.c_str()) != 0 || ::rename(tmp.c_str(), o_.link.c_str()) != 0) {
        error = "cannot create the link " + o_.link + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    linked_ = true;
    // The control file as it stands at start does not override the command line.
    CheckControlFile(false);
    ctx_ = NewContext();
    if (!ctx_) {
        error = "cannot create the Modbus context";
        return false;
    }
    const LineSetting& l = module_.line();
    std::fprintf(stderr, "tm60-sim: TM60%c at address %d, %d 8%c%d, on %s (%s)\n", o_.model,
                 module_.address(), l.baud, l.parity, l.stopBits, o_.link.c_str(), name);
    return true;
}

bool Simulator::LineMatches() {
    // The master side reports the termios the tool set on its side. A pseudo-terminal
    // drops parity bits, so only rate and stop bits can be compared.
    termios tio{};
    if (::tcgetattr(master_, &tio) != 0)
        return true;
    const LineSetting& l = module_.line();
    const bool twoStop = (tio.c_cflag & CSTOPB) != 0;
    return ::cfgetospeed(&tio) == SpeedOf(l.baud) && twoStop == (l.stopBits == 2);
}

void Simulator::CheckControlFile(bool armed) {
    if (o_.control.empty())
        return;
    struct stat st {};
    if (::stat(o_.control.c_str(), &st) != 0)
        return;
    const bool same = st.st_mtim.tv_sec == controlStamp_.tv_sec &&
                      st.st_mtim.tv_nsec == controlStamp_.tv_nsec && st.st_size == controlSize_ &&
                      st.st_ino == controlInode_;
    controlStamp_ = st.st_mtim;
    controlSize_ = st.st_size;
    controlInode_ = st.st_ino;
    if (same || !armed)
        return;
    std::FILE* f = std::fopen(o_.control.c_str(), "r");
    if (!f)
        return;
    std::string text;
    char buf[256];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    std::fclose(f);
    std::string error;
    Faults faults;
    if (ParseFaults(text, faults, error)) {
        o_.faults = faults;
        if (o_.verbose)
            std::fprintf(stderr, "tm60-sim: faults now \"%s\"\n", text.c_str());
    } else {
        std::fprintf(stderr, "tm60-sim: control file ignored: %s\n", error.c_str());
    }
}

void Simulator::Serve(std::uint8_t* req, int length) {
    Log("request", req, static_cast<std::size_t>(length));
    const Faults& f = o_.faults;
    if (!LineMatches()) {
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
    modbus_set_socket(ctx_, master_);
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
        WriteAll(master_, reply.data(), half);
        std::this_thread::sleep_for(std::chrono::milliseconds(f.splitMs));
        WriteAll(master_, reply.data() + half, reply.size() - half);
    } else {
        WriteAll(master_, reply.data(), reply.size());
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
        modbus_set_socket(ctx_, -1);
        modbus_free(ctx_);
        ctx_ = NewContext();
    }
}

int Simulator::Run() {
    std::vector<std::uint8_t> req(MODBUS_RTU_MAX_ADU_LENGTH);
    while (!g_stop) {
        CheckControlFile();
        pollfd fds[2] = {{master_, POLLIN, 0}, {g_wakePipe[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, 10);
        if (g_stop)
            break;
        const auto now = Clock::now();
        if (o_.faults.babble && now >= nextBabble_) {
            std::uint8_t junk[64];
            for (auto& b : junk)
                b = static_cast<std::uint8_t>(rng_() & 0xFF);
            [[maybe_unused]] const ssize_t w = ::write(master_, junk, sizeof junk);
            nextBabble_ = now + std::chrono::milliseconds(10);
        }
        if (now >= noiseAt_) {
            noiseAt_ = Clock::time_point::max();
            const std::uint8_t stray[] = {0xFF, static_cast<std::uint8_t>(rng_() & 0xFF), 0x00};
            WriteAll(master_, stray, sizeof stray);
        }
        if (ready <= 0 || !(fds[0].revents & POLLIN))
            continue;
        const int rc = modbus_receive(ctx_, req.data());
        if (rc > 0) {
            Serve(req.data(), rc);
        } else if (rc == 0) {
            // A request for another station. libmodbus would now swallow the next frame
            // as that station's answer; a fresh context forgets it.
            modbus_set_socket(ctx_, -1);
            modbus_free(ctx_);
            ctx_ = NewContext();
        } else if (o_.verbose) {
            std::fprintf(stderr, "tm60-sim: bad frame: %s\n", modbus_strerror(errno));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    SimOptions options;
    std::string error;
    bool help = false;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error, help)) {
        std::fprintf(stderr, "tm60-sim: %s\n\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (::pipe(g_wakePipe) != 0)
        return 1;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    Simulator sim(options);
    if (!sim.Start(error)) {
        std::fprintf(stderr, "tm60-sim: %s\n", error.c_str());
        return 1;
    }
    return sim.Run();
}
