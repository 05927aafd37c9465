/*
 * Runs a simulated serial line, with an optional TCP listener, on which one or more modules answer
 * Modbus requests. Start must succeed before Run, because it opens the line, the capture socket
 * pair and the libmodbus contexts that the loop relies on. Run is a single-threaded poll loop: it
 * takes in new faults, sends what has fallen due, then hands a request to Serve for the line or
 * ServeTcp for a client. Both go through Answer, which lets libmodbus reply into the socket pair
 * and alters the bytes before they leave. The first entry of plugged_ decides the address and line
 * setting of ctx_, so a change to it must be followed by FollowPrimary.
 */
#include "tools/tm60-sim/simulator.h"

#include "codec/frame_codec.h"
#include "protocol/register_table.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string Hex(const std::uint8_t* data, std::size_t n) {
    std::string s;
    // Exactly enough for the longest piece: a space, two hex digits and the terminating NUL.
    char buf[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", data[i]);
        s += buf;
    }
    return s;
}

// The length of an RTU request from its first bytes; 0 for a function not served.
int RequestLength(const std::uint8_t* req) {
    // The fixed forms are address, function, two 16-bit fields and a two-byte CRC, 8 bytes in all.
    // A multiple write has a byte count at index 6: two registers give 4 data bytes, so 9 + 4 =
    // 13. Run takes the result 0 as a request to leave unanswered.
    switch (req[1]) {
    case protocol::kFnReadHolding:
    case protocol::kFnWriteSingle:
        return 8;
    case protocol::kFnWriteMultiple:
        return 9 + req[6];
    default:
        return 0;
    }
}

} // namespace

// newLine_ is built from o_, not from the moved-from parameter, which works because o_ is declared
// before it in the class.
Simulator::Simulator(SimOptions options)
    : o_(std::move(options)), newLine_{o_.baud, o_.parity, o_.stopBits}, control_(o_.control) {
    modules_.push_back(std::make_unique<SimModule>(o_));
    for (int address : o_.moreAddresses) {
        SimOptions one = o_;
        one.address = address;
        // IDs count up from the first module's and wrap at 16 bits: with 65535 given, the second
        // module gets 0. A negative ID is passed on unchanged, so no number is derived from it.
        if (o_.id >= 0)
            one.id = (o_.id + static_cast<int>(modules_.size())) & 0xFFFF;
        modules_.push_back(std::make_unique<SimModule>(one));
    }
    for (auto& m : modules_)
        plugged_.push_back(m.get());
}

// The result is null when nobody on the line has the address, and also for address 0 on an empty
// line. If two plugged modules share an address, the one earlier in plugged_ is returned.
SimModule* Simulator::ModuleAt(int address) {
    if (address == 0)
        return Primary();
    for (SimModule* m : plugged_)
        if (m->address() == address)
            return m;
    return nullptr;
}

SimModule& Simulator::Answering(SimModule& asked) {
    if (!o_.faults.otherAnswers || plugged_.size() < 2)
        return asked;
    // The modulo makes the last module hand over to the first: with three on the line, index 2 is
    // answered by index 0.
    for (std::size_t i = 0; i < plugged_.size(); ++i)
        if (plugged_[i] == &asked)
            return *plugged_[(i + 1) % plugged_.size()];
    return asked;
}

// The order of the IDs matters, as the first one becomes the primary module. Modules left out stay
// in modules_ with their state and can come back later. An empty list empties the line.
void Simulator::Plug(const std::vector<int>& ids) {
    std::vector<SimModule*> now;
    for (int id : ids) {
        SimModule* found = nullptr;
        for (auto& m : modules_)
            if (m->id() == id)
                found = m.get();
        // Compared with plugged_ as it was before this call, since the new list is only stored
        // after the loop. For an unknown ID found is null, which plugged_ does not hold, so this
        // is false.
        const bool wasPlugged =
            std::find(plugged_.begin(), plugged_.end(), found) != plugged_.end();
        if (!found) {
            // The copy brings along the model and the other options, but o_'s line setting follows
            // the primary module and may have changed since the start. The setting therefore comes
            // from newLine_.
            SimOptions factory = o_;
            factory.address = protocol::kResetAddress;
            factory.baud = newLine_.baud;
            factory.parity = newLine_.parity;
            factory.stopBits = newLine_.stopBits;
            factory.id = id;
            modules_.push_back(std::make_unique<SimModule>(factory));
            found = modules_.back().get();
        } else if (!wasPlugged) {
            // Only a module that comes back after being off the line is power cycled; one that
            // stayed on keeps running undisturbed.
            found->PowerCycle();
        }
        // An ID listed twice takes one place on the line. The raw pointers stay valid when
        // modules_ grows, because the vector moves the unique_ptrs and not the modules.
        if (std::find(now.begin(), now.end(), found) == now.end())
            now.push_back(found);
    }
    plugged_ = now;
    if (o_.verbose) {
        std::string list;
        for (SimModule* m : plugged_)
            list += (list.empty() ? "" : ", ") + std::string("ID ") + std::to_string(m->id()) +
                    " at " + std::to_string(m->address());
        std::fprintf(stderr, "tm60-sim: on the line: %s\n", list.empty() ? "none" : list.c_str());
    }
    FollowPrimary();
}

// Needs ctx_ to exist, so it is for use after Start. On an empty line the old context is kept, and
// Run can still read and log requests that nobody answers.
void Simulator::FollowPrimary() {
    const SimModule* m = Primary();
    if (!m)
        return;
    const LineSetting& l = m->line();
    if (modbus_get_slave(ctx_) != m->address() || l.baud != o_.baud || l.parity != o_.parity ||
        l.stopBits != o_.stopBits) {
        // o_ remembers the setting that the context was built for, which is what the next call
        // compares against. Without this the context would be renewed after every request.
        o_.baud = l.baud;
        o_.parity = l.parity;
        o_.stopBits = l.stopBits;
        RenewContext();
    }
}

Simulator::~Simulator() {
    // The contexts only borrow their descriptors: the line's belongs to line_ and the clients' are
    // closed below. They are detached before the contexts are freed.
    if (ctx_) {
        modbus_set_socket(ctx_, -1);
        modbus_free(ctx_);
    }
    if (tcpCtx_) {
        modbus_set_socket(tcpCtx_, -1);
        modbus_free(tcpCtx_);
    }
    for (int fd : clients_)
        ::close(fd);
    // These stay at -1 until Start opens them, so an object whose Start failed or never ran is
    // cleaned up as well.
    for (int fd : {capture_[0], capture_[1], listen_})
        if (fd >= 0)
            ::close(fd);
}

void Simulator::Log(const char* what, const std::uint8_t* data, std::size_t n) const {
    if (o_.verbose)
        std::fprintf(stderr, "tm60-sim: %s %s\n", what, Hex(data, n).c_str());
}

modbus_t* Simulator::NewContext() {
    const SimModule* m = Primary();
    // With no module on the line the default setting and the reset address stand in, so that a
    // context can still be made to read requests.
    const LineSetting l = m ? m->line() : LineSetting{};
    // The device name is never opened: the master descriptor is handed over instead.
    modbus_t* ctx =
        modbus_new_rtu("/dev/null", l.baud > 0 ? l.baud : 9600, l.parity, 8, l.stopBits);
    if (!ctx)
        return nullptr;
    modbus_set_slave(ctx, m ? m->address() : protocol::kResetAddress);
    modbus_set_socket(ctx, line_.master());
    // 200000 microseconds, so a pause of up to 200 ms between the bytes of one request is
    // tolerated.
    modbus_set_byte_timeout(ctx, 0, 200000);
    return ctx;
}

// libmodbus keeps state between frames inside the context. Replacing the context drops that state
// while the line's descriptor stays open.
void Simulator::RenewContext() {
    modbus_set_socket(ctx_, -1);
    modbus_free(ctx_);
    ctx_ = NewContext();
}

bool Simulator::Start(std::string& error) {
    // Before the link appears: a client that sees the link may switch the faults at once.
    control_.Prime();
    if (!line_.Open(o_.link, Primary()->line().baud, error))
        return false;
    // A socket pair, so that libmodbus's TCP send works on it as its RTU write does.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, capture_) != 0) {
        error = std::string("socketpair: ") + std::strerror(errno);
        return false;
    }
    ::fcntl(capture_[0], F_SETFL, ::fcntl(capture_[0], F_GETFL) | O_NONBLOCK);
    if (!o_.tcpHost.empty() && !ListenTcp(error))
        return false;
    ctx_ = NewContext();
    if (!ctx_) {
        error = "cannot create the Modbus context";
        return false;
    }
    const LineSetting& l = Primary()->line();
    std::fprintf(stderr, "tm60-sim: TM60%c at address %d, %d 8%c%d, on %s (%s)\n", o_.model,
                 Primary()->address(), l.baud, l.parity, l.stopBits, o_.link.c_str(),
                 line_.slaveName().c_str());
    return true;
}

std::vector<std::uint8_t> Simulator::Answer(modbus_t* ctx, std::uint8_t* req, int length,
                                            SimModule& m) {
    const Faults& f = o_.faults;
    // req[h - 1] is the station address, req[h] the function code.
    const int h = modbus_get_header_length(ctx);
    // Gives both transports the same layout. The RTU header is 1 byte long, so pdu equals req; the
    // TCP header is 7 bytes, so pdu starts at req[6], the unit id. An RTU length still includes
    // the CRC, a TCP length has none.
    std::uint8_t* pdu = req + h - 1;
    const int pduLength = length - (h - 1);
    // The firmware serves address 0 like its own address; libmodbus would treat it as a
    // broadcast and stay silent. A module answering for another names itself.
    pdu[0] = static_cast<std::uint8_t>(m.address());
    m.BeforeRequest(f.sentinel);

    const std::string refusal = m.Refusal(pdu, pduLength);
    const bool refused = !refusal.empty();
    if (refused)
        std::fprintf(stderr, "tm60-sim: %s\n", refusal.c_str());

    // A write to ignore: the registers it covers are put back after the answer.
    std::vector<std::uint16_t> kept;
    std::uint16_t keptFrom = 0;
    // Six bytes cover the address, the function and two 16-bit fields, so everything read below is
    // present. Fields are big-endian: 0x01 0x2C is register 300. A multiple write of 3 registers
    // from 10 saves 10, 11 and 12, and the loop stops at the end of the register table.
    if (f.ignoreWrites && pduLength >= 6 &&
        (pdu[1] == protocol::kFnWriteSingle || pdu[1] == protocol::kFnWriteMultiple)) {
        keptFrom = static_cast<std::uint16_t>(pdu[2] << 8 | pdu[3]);
        const int count = pdu[1] == protocol::kFnWriteSingle ? 1 : (pdu[4] << 8 | pdu[5]);
        modbus_mapping_t* map = m.mapping();
        for (int i = 0; i < count && keptFrom + i < map->nb_registers; ++i)
            kept.push_back(map->tab_registers[keptFrom + i]);
    }

    // The context is pointed at the socket pair just for the reply and then gets its own
    // descriptor back, as the next receive reads from it.
    const int own = modbus_get_socket(ctx);
    modbus_set_socket(ctx, capture_[1]);
    // A forced exception takes precedence over a refusal. In both cases modbus_reply does not run,
    // so the request changes no register.
    if (f.exception > 0)
        modbus_reply_exception(ctx, req, static_cast<unsigned>(f.exception));
    else if (refused)
        modbus_reply_exception(ctx, req, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
    else
        modbus_reply(ctx, req, length, m.mapping());
    modbus_set_socket(ctx, own);
    std::vector<std::uint8_t> reply(512);
    // The read end is non-blocking, so when libmodbus sent nothing this returns at once instead of
    // hanging the loop, and the reply ends up empty. 512 bytes exceed the largest Modbus frame,
    // 256 bytes on RTU and 260 on TCP.
    const ssize_t n = ::read(capture_[0], reply.data(), reply.size());
    reply.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (std::size_t i = 0; i < kept.size(); ++i)
        m.mapping()->tab_registers[keptFrom + i] = kept[i];
    // The follow-up work of a request is done only for one that was really carried out, not for an
    // exception, a refusal or an ignored write.
    if (f.exception == 0 && !refused && kept.empty())
        m.AfterRequest(pdu, pduLength);
    if (reply.empty())
        return reply;
    const bool write = pdu[1] == protocol::kFnWriteSingle || pdu[1] == protocol::kFnWriteMultiple;
    // XOR with a non-zero value is certain to change the byte. On RTU the last byte belongs to the
    // CRC, so the check fails; a TCP frame has no CRC, and there it is the last byte of the
    // payload.
    if (f.badCrc || (f.badEcho && write))
        reply.back() ^= 0x5A;

    const std::vector<std::uint8_t> stray = {0xFF, 0x00, 0x55};
    // The order of these steps shapes the result: a corrupted reply is doubled with its
    // corruption, and stray bytes go around both copies, not between them. An 8-byte echo with all
    // three faults becomes 3 + 8 + 8 + 3 = 22 bytes.
    if (f.doubled) {
        const std::vector<std::uint8_t> once = reply;
        reply.insert(reply.end(), once.begin(), once.end());
    }
    if (f.noiseBefore)
        reply.insert(reply.begin(), stray.begin(), stray.end());
    if (f.noiseAfter)
        reply.insert(reply.end(), stray.begin(), stray.end());
    Log("reply", reply.data(), reply.size());
    return reply;
}

void Simulator::Serve(std::uint8_t* req, int length, SimModule& module) {
    Log("request", req, static_cast<std::size_t>(length));
    const Faults& f = o_.faults;
    if (!Primary())
        return;
    if (!line_.LineMatches(Primary()->line())) {
        if (o_.verbose)
            std::fprintf(stderr, "tm60-sim: line setting differs, not answered\n");
        return;
    }
    // Returns before Answer, so under these faults a write is not just unanswered but also leaves
    // the registers alone.
    if (f.silent || f.babble)
        return;
    const std::vector<std::uint8_t> reply = Answer(ctx_, req, length, Answering(module));
    if (reply.empty())
        return;
    // Lateness wins over splitting, so a late reply goes out in one piece. The request itself has
    // already taken effect; only its bytes wait.
    if (f.lateMs > 0) {
        Delay(-1, reply);
    } else if (f.splitMs > 0 && reply.size() > 1) {
        // An odd length puts the extra byte in the second burst: 7 bytes go out as 3 and 4. The
        // sleep holds up the whole loop, TCP clients included.
        const std::size_t half = reply.size() / 2;
        line_.WriteAll(reply.data(), half);
        std::this_thread::sleep_for(std::chrono::milliseconds(f.splitMs));
        line_.WriteAll(reply.data() + half, reply.size() - half);
    } else {
        line_.WriteAll(reply.data(), reply.size());
    }
    // Counted from this moment, even if the reply itself is held back. A further reply before that
    // time moves the noise along instead of adding a second burst.
    if (f.noise)
        noiseAt_ = Clock::now() + std::chrono::milliseconds(f.noiseDelayMs);

    // Address and line changes take effect for the next request.
    FollowPrimary();
}

void Simulator::ServeTcp(int client) {
    std::uint8_t req[MODBUS_TCP_MAX_ADU_LENGTH];
    // One context serves all clients, so it is pointed at the right one before each receive.
    modbus_set_socket(tcpCtx_, client);
    const int rc = modbus_receive(tcpCtx_, req);
    // Replies still waiting for this client are dropped before its descriptor is closed. The
    // system may give the same number to the next connection, which would then receive an answer
    // it never asked for.
    if (rc <= 0) {
        // The client went, or sent what is no Modbus TCP.
        late_.erase(std::remove_if(late_.begin(), late_.end(),
                                   [client](const LateReply& r) { return r.fd == client; }),
                    late_.end());
        ::close(client);
        clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
        return;
    }
    Log("tcp request", req, static_cast<std::size_t>(rc));
    const Faults& f = o_.faults;
    // A gateway passes the unit id on to the line, where only the module's own address
    // and 0 are answered.
    const int unit = req[modbus_get_header_length(tcpCtx_) - 1];
    SimModule* module = ModuleAt(unit);
    // The client gets no bytes here, but its connection stays open for further requests.
    if (f.silent || f.babble || !module)
        return;
    const std::vector<std::uint8_t> reply = Answer(tcpCtx_, req, rc, Answering(*module));
    if (f.lateMs > 0)
        Delay(client, reply);
    else
        SendTcp(client, reply);
}

void Simulator::SendTcp(int client, const std::vector<std::uint8_t>& reply) const {
    std::size_t done = 0;
    while (done < reply.size()) {
        // MSG_NOSIGNAL keeps a client that has gone from ending the process with SIGPIPE. The send
        // may take only part of the bytes, hence the loop; on an error the rest is dropped.
        const ssize_t w = ::send(client, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
        if (w <= 0)
            break;
        done += static_cast<std::size_t>(w);
    }
}

void Simulator::Delay(int fd, const std::vector<std::uint8_t>& reply) {
    LateReply r{Clock::now() + std::chrono::milliseconds(o_.faults.lateMs), fd, reply};
    // Keeps late_ sorted by due time, with equal times in order of arrival. Sorting matters
    // because the delay can change between requests: a reply due in 50 ms goes ahead of one still
    // waiting for 300 ms.
    const auto at = std::upper_bound(
        late_.begin(), late_.end(), r.due,
        [](Clock::time_point due, const LateReply& other) { return due < other.due; });
    late_.insert(at, std::move(r));
}

void Simulator::SendDue(Clock::time_point now) {
    // Looking at the front alone is enough because Delay keeps the list sorted. The entry is taken
    // out before it is sent.
    while (!late_.empty() && late_.front().due <= now) {
        const LateReply r = std::move(late_.front());
        late_.erase(late_.begin());
        Log("late reply", r.bytes.data(), r.bytes.size());
        if (r.fd < 0)
            line_.WriteAll(r.bytes.data(), r.bytes.size());
        else
            SendTcp(r.fd, r.bytes);
    }
}

bool Simulator::ListenTcp(std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(o_.tcpPort);
    if (::getaddrinfo(o_.tcpHost.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        error = "--tcp: cannot resolve " + o_.tcpHost;
        return false;
    }
    // Only the first address found is tried.
    listen_ = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    const int yes = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const bool ok = listen_ >= 0 && ::bind(listen_, found->ai_addr, found->ai_addrlen) == 0 &&
                    ::listen(listen_, 8) == 0;
    ::freeaddrinfo(found);
    if (!ok) {
        error =
            "--tcp: cannot listen on " + o_.tcpHost + ":" + service + ": " + std::strerror(errno);
        return false;
    }
    // With port 0 the system picks a free port, so the real number is read back from the socket
    // for the message below.
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&bound), &size);
    const int port =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    // This context does not listen or connect by itself; it gives libmodbus the TCP framing, and
    // ServeTcp lends it a client's socket.
    tcpCtx_ = modbus_new_tcp_pi(o_.tcpHost.c_str(), service.c_str());
    if (!tcpCtx_) {
        error = "cannot create the Modbus TCP context";
        return false;
    }
    std::fprintf(stderr, "tm60-sim: Modbus TCP on %s:%d\n", o_.tcpHost.c_str(), port);
    return true;
}

int Simulator::Run(const volatile std::sig_atomic_t& stop, int wakeFd) {
    std::vector<std::uint8_t> req(MODBUS_RTU_MAX_ADU_LENGTH);
    while (!stop) {
        if (auto faults = control_.Poll(o_.verbose)) {
            o_.faults = *faults;
            // A control file that names no modules leaves the line as it is, which differs from
            // one that gives an empty list.
            if (faults->pluggedGiven)
                Plug(faults->plugged);
        }
        // Rebuilt each round because clients come and go. The line and the wake descriptor hold
        // places 0 and 1, which the client loop below skips by starting at 2.
        std::vector<pollfd> fds{{line_.master(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (listen_ >= 0)
            fds.push_back({listen_, POLLIN, 0});
        for (int c : clients_)
            fds.push_back({c, POLLIN, 0});
        // The wait is kept short because control file changes, babble and noise have no descriptor
        // that could end it.
        int waitMs = 10;
        // The added 1 makes up for the truncation to whole milliseconds: 3.4 ms left becomes 4, so
        // the loop does not wake early and spin. An overdue reply gives 0, and a distant one stays
        // at 10.
        if (!late_.empty())
            waitMs = static_cast<int>(
                std::clamp<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          late_.front().due - Clock::now())
                                              .count() +
                                          1,
                                      0, waitMs));
        const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), waitMs);
        if (stop)
            break;
        const auto now = Clock::now();
        SendDue(now);
        if (o_.faults.babble && now >= nextBabble_) {
            std::uint8_t junk[64];
            for (auto& b : junk)
                b = static_cast<std::uint8_t>(rng_() & 0xFF);
            // A short write is accepted: what the line does not take is simply lost, as it is junk
            // anyway.
            [[maybe_unused]] const ssize_t w = ::write(line_.master(), junk, sizeof junk);
            nextBabble_ = now + std::chrono::milliseconds(10);
        }
        if (now >= noiseAt_) {
            // Disarmed first, so each arming in Serve gives one burst.
            noiseAt_ = Clock::time_point::max();
            const std::uint8_t stray[] = {0xFF, static_cast<std::uint8_t>(rng_() & 0xFF), 0x00};
            line_.WriteAll(stray, sizeof stray);
        }
        // Covers a timeout and an interrupted poll. The timed work comes above this line so that
        // it also happens when no request arrives.
        if (ready <= 0)
            continue;
        for (std::size_t i = 2; i < fds.size(); ++i) {
            // Hang-ups and errors count too, as the failing receive in ServeTcp is what closes and
            // removes a client.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (fds[i].fd == listen_) {
                const int c = ::accept(listen_, nullptr, nullptr);
                // Goes into clients_ and not into fds, so the loop's range is unaffected and the
                // new client is first polled in the next round.
                if (c >= 0)
                    clients_.push_back(c);
            } else {
                ServeTcp(fds[i].fd);
            }
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        const int rc = modbus_receive(ctx_, req.data());
        if (rc > 0) {
            if (Primary())
                Serve(req.data(), rc, *Primary());
            else
                Log("request to an empty line", req.data(), static_cast<std::size_t>(rc));
        } else if (rc == 0) {
            // A request for another station: one of the other modules, when its frame
            // holds; libmodbus passes it on with no length, and would now swallow the
            // next frame as that station's answer, so a fresh context forgets it.
            const int n = RequestLength(req.data());
            // libmodbus skips the CRC check for a frame that is not for its own station, so the
            // check is made here before another module may act on it.
            SimModule* other = ModuleAt(req[0]);
            if (other && other != Primary() && n > 0 &&
                CheckCRC(ByteArray(req.begin(), req.begin() + n), n))
                Serve(req.data(), n, *other);
            RenewContext();
        } else if (o_.verbose) {
            std::fprintf(stderr, "tm60-sim: bad frame: %s\n", modbus_strerror(errno));
        }
    }
    return 0;
}
