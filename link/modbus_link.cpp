/*
 * Opens a serial port or a gateway connection and carries one Modbus request at a time over it,
 * with retries. Open builds the link; Exchange then runs the tries, each of which drains the line
 * if need be, waits for silence, sends, receives and has CheckAnswer judge the bytes. Serial
 * answers are read through libmodbus, while TCP frames are built here and cut out of the buffer
 * tcpIn_. What one exchange leaves for the next is held in pending_, unanswered_, lineFree_,
 * transaction_ and tcpIn_; no lock guards them, so calls on one link must not overlap.
 */
#include "link/modbus_link.h"

#include "link/answer_check.h"
#include "link/module_rates.h"
#include "link/stop_signal.h"
#include "link/system_error.h"
#include "protocol/register_table.h"
#include "serial/ports/line_rate.h"
#include "serial/ports/port_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <modbus.h>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#include <winsock2.h>
#else
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// -v counts from the program's start.
const Clock::time_point kStart = Clock::now();

// How long a wait runs before it looks at the stop flag again.
constexpr int kSliceMs = 20;
// Between two bytes of one answer.
constexpr int kByteTimeoutMs = 200;
// The exception of a module that cannot take the request now.
constexpr int kBusy = 6;

// errno values of a device that has gone, or a connection that has.
bool Gone(int err) {
    // ETIMEDOUT is not among them, so silence leads to another try and not to a lost line.
    return err == EIO || err == ENXIO || err == EBADF || err == ECONNRESET || err == EPIPE ||
           err == ENODEV;
}

// Text other than "odd" and "even" falls back to N; nothing is refused here.
char ParityLetter(const std::string& p) {
    return p == "odd" ? 'O' : p == "even" ? 'E' : 'N';
}

#ifndef _WIN32
// err is the errno saved right after the failed connect, since later calls may change the global
// one.
std::string OpenError(const PortName& p, int err) {
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return p.shown + " does not exist: is the adapter plugged in? (ls /dev/serial/by-id/)";
    case EACCES:
    case EPERM:
        return "permission denied on " + p.shown +
               ": add yourself to the group dialout (sudo usermod -aG dialout \"$USER\"), "
               "then log out and in";
    case EBUSY: {
        const std::string holder = PortLock::Holder(p.device);
        return p.shown + " is busy: " + (holder.empty() ? "another program" : holder) +
               " has it open";
    }
    default:
        return "cannot open " + p.shown + ": " + std::strerror(err);
    }
}
#else
std::string WindowsOpenError(const PortName& p, const std::string& where, DWORD e) {
    switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return p.shown + " does not exist: is the adapter plugged in? (Device Manager, "
                         "Ports (COM & LPT))";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return p.shown + " is busy: another program has it open";
    case ERROR_INVALID_PARAMETER:
    case ERROR_NOT_SUPPORTED:
        // The port opened; its driver refused the line setting.
        return "cannot set " + where + ": the port's driver refuses it";
    default:
        return "cannot open " + p.shown + ": " + WindowsErrorText(e);
    }
}
#endif

// The host of a gateway resolves, or the message says it does not.
bool Resolves(const PortName& p, std::string& error) {
#ifdef _WIN32
    (void)p;
    (void)error;
    // No lookup here: on Windows a name that does not resolve shows up as a failed connect in
    // Open.
    return true;
#else
    // The addresses found are thrown away, as libmodbus looks the name up again when it connects.
    // The lookup earns its place through the message: getaddrinfo reports by its own codes, which
    // need gai_strerror and not strerror.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(p.host.c_str(), nullptr, &hints, &found);
    if (found)
        ::freeaddrinfo(found);
    if (rc != 0) {
        error = "cannot resolve " + p.host + ": " + ::gai_strerror(rc);
        return false;
    }
    return true;
#endif
}

// Puts the brackets back round an IPv6 address, so that ::1 with port 502 reads [::1]:502 and not
// ::1:502.
std::string HostText(const PortName& p) {
    return p.host.find(':') != std::string::npos ? "[" + p.host + "]" : p.host;
}

std::string TriesText(int tries) {
    return std::to_string(tries) + (tries == 1 ? " try" : " tries");
}

} // namespace

double MonitorMs() {
    return std::chrono::duration<double, std::milli>(Clock::now() - kStart).count();
}

// Codes without a case come out by number: 7 gives "exception 7".
std::string ExceptionName(int code) {
    switch (code) {
    case 1:
        return "illegal function";
    case 2:
        return "illegal data address";
    case 3:
        return "illegal data value";
    case 4:
        return "slave device failure";
    case 5:
        return "acknowledge";
    case 6:
        return "slave device busy";
    case 8:
        return "memory parity error";
    case 10:
        return "gateway path unavailable";
    case 11:
        return "gateway target device failed to respond";
    default:
        return "exception " + std::to_string(code);
    }
}

// Takes over ctx, which must already be connected; the destructor closes and frees it.
ModbusLink::ModbusLink(_modbus* ctx, LinkSettings o, std::string where, bool tcp)
    : ctx_(ctx), o_(std::move(o)), where_(std::move(where)), tcp_(tcp) {
    // Start bit, 8 data bits, parity bit if there is one, stop bits. 8N1 makes 10 bits, about 1.04
    // ms a character at 9600 baud, and so a gap of about 3.65 ms.
    const int bits = 1 + 8 + (o_.parity == "none" ? 0 : 1) + o_.stopBits;
    charTime_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bits) / o_.baud));
    // 3.5 characters of silence before a frame; a fixed 1.75 ms above 19200 baud.
    gap_ = tcp_ ? Clock::duration::zero()
           : o_.baud > 19200
               ? std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(1750))
               : charTime_ * 7 / 2;
    // What the line carried before the open is unknown, so the first request waits a full gap too.
    lineFree_ = Clock::now();
}

// Members are destroyed after this body, so the port is closed while lock_ still exists.
ModbusLink::~ModbusLink() {
    modbus_close(ctx_);
    modbus_free(ctx_);
}

// The order matters: the lock comes before the connect, and the descriptor and line rate after it,
// since they need the open port. Until the ModbusLink exists ctx is a bare pointer, so a failure
// after its creation has to free it, and after the connect close it as well.
std::unique_ptr<ModbusLink> ModbusLink::Open(const LinkSettings& o, std::string& error) {
    const auto port = ResolvePort(o.port, o.numbering, error);
    if (!port)
        return nullptr;
    modbus_t* ctx = nullptr;
    std::string where;
    std::unique_ptr<PortLock> lock;
    if (port->tcp) {
        const std::string service = std::to_string(port->tcpPort);
        where = "the gateway " + HostText(*port) + ":" + service;
        if (!Resolves(*port, error))
            return nullptr;
        ctx = modbus_new_tcp_pi(port->host.c_str(), service.c_str());
    } else {
        if (!IsModuleRate(o.baud)) {
            error = std::to_string(o.baud) + " baud is no rate of the module";
            return nullptr;
        }
        where = port->shown + " at " + std::to_string(o.baud) + " 8" + ParityLetter(o.parity) +
                std::to_string(o.stopBits);
        // Before the open, so that a held port's line setting is never touched.
        lock = PortLock::Take(port->device, port->shown, error);
        if (!lock)
            return nullptr;
        ctx = modbus_new_rtu(port->device.c_str(), o.baud, ParityLetter(o.parity), 8, o.stopBits);
    }
    if (!ctx) {
        error = "cannot set up " + where + ": " + modbus_strerror(errno);
        return nullptr;
    }
    // With libmodbus's own recovery off it does not reconnect or flush by itself after an error;
    // Exchange and Recover decide what follows.
    modbus_set_error_recovery(ctx, MODBUS_ERROR_RECOVERY_NONE);
    // The arguments are seconds and microseconds: 200 ms is 200000. The second one must stay below
    // a million, or libmodbus refuses the call.
    modbus_set_byte_timeout(ctx, 0, kByteTimeoutMs * 1000);
    if (modbus_connect(ctx) != 0) {
        // Saved at once, because modbus_free and the building of the message may overwrite errno.
        const int err = errno;
#ifdef _WIN32
        // libmodbus leaves errno alone on a Windows port; the system's error tells.
        const DWORD winError = ::GetLastError();
#endif
        modbus_free(ctx);
        if (port->tcp)
            error = "cannot reach " + where + ": " + std::strerror(err) +
                    " (is the gateway on and the address right?)";
        else
#ifdef _WIN32
            error = WindowsOpenError(*port, where, winError);
#else
            error = OpenError(*port, err);
#endif
        return nullptr;
    }
    // For failures after the connect. Being handed error itself does no harm, as the assignment
    // then changes nothing. The lock is released by its own unique_ptr when Open returns.
    auto fail = [&](const std::string& message) {
        error = message;
        modbus_close(ctx);
        modbus_free(ctx);
        return nullptr;
    };
    // lock is null over TCP, so it may be used only inside this branch.
    if (!port->tcp) {
#ifndef _WIN32
        const int fd = modbus_get_socket(ctx);
        if (!lock->Hold(fd, error))
            return fail(error);
        std::string why;
        // Has to follow the connect, in which libmodbus writes the whole line setting, speed
        // included.
        if (!SetLineRate(fd, o.baud, why))
            return fail("cannot set " + port->shown + " to " + std::to_string(o.baud) +
                        " baud: " + why);
#endif
        if (o.rs485 && modbus_rtu_set_serial_mode(ctx, MODBUS_RTU_RS485) != 0)
            return fail("the driver of " + port->shown +
                        " has no RS-485 mode: " + modbus_strerror(errno));
        // An empty setting leaves RTS as libmodbus has it; text other than "up" selects down.
        if (!o.rts.empty() &&
            modbus_rtu_set_rts(ctx, o.rts == "up" ? MODBUS_RTU_RTS_UP : MODBUS_RTU_RTS_DOWN) != 0)
            return fail("cannot toggle RTS on " + port->shown + ": " + modbus_strerror(errno));
    }
    // The constructor is private, which rules out make_unique. From here on the link owns ctx, so
    // fail must not be used any more.
    std::unique_ptr<ModbusLink> link(new ModbusLink(ctx, o, where, port->tcp));
    link->lock_ = std::move(lock);
    return link;
}

void ModbusLink::Monitor(const char* direction, const std::uint8_t* bytes, std::size_t n) const {
    if (!o_.verbose)
        return;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - kStart).count();
    std::string line;
    // A space, two digits and the terminator: the byte 0A fills all four.
    char hex[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        line += hex;
    }
    std::fprintf(stderr, "%10.3f %s%s\n", ms, direction, line.c_str());
}

// lineFree_ may lie in the future, as Exchange sets it to the reckoned end of its own sending. The
// wait also ends early on a stop, so the caller has to ask StopAsked before it sends.
void ModbusLink::WaitForSilence() const {
    const Clock::time_point until = lineFree_ + gap_;
    for (Clock::time_point now = Clock::now(); now < until && !StopAsked(); now = Clock::now())
        std::this_thread::sleep_for(
            std::min<Clock::duration>(until - now, std::chrono::milliseconds(kSliceMs)));
}

int ModbusLink::ReceiveAnswer(std::uint8_t* rsp, int& err) const {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(o_.timeoutMs);
#ifdef _WIN32
    // No descriptor to wait on: libmodbus waits for the first byte itself, one slice at a
    // time, so that a stop is seen within a slice.
    for (;;) {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        // At least 1 ms, because libmodbus refuses a response time-out of zero. With 45 ms left
        // the slices are about 20, 20 and 5.
        const int slice = static_cast<int>(std::clamp<long long>(left, 1, kSliceMs));
        modbus_set_response_timeout(ctx_, 0, static_cast<std::uint32_t>(slice) * 1000);
        const int n = modbus_receive_confirmation(ctx_, rsp);
        err = errno;
        // The caller zeroed rsp, so two zero bytes at its start mean that no answer has begun. A
        // time-out with bytes in rsp is a broken answer and goes back to be judged.
        const bool nothing = n < 0 && err == ETIMEDOUT && rsp[0] == 0 && rsp[1] == 0;
        // When the time left fits into this slice, the slice was the last one.
        if (!nothing || StopAsked() || left <= slice)
            return n;
    }
#else
    // poll only looks and takes no bytes, so a stop between two slices loses nothing of an answer.
    pollfd p{modbus_get_socket(ctx_), POLLIN, 0};
    while (!StopAsked()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0)
            break;
        const int slice = static_cast<int>(std::min<long long>(left.count(), kSliceMs));
        const int ready = ::poll(&p, 1, slice);
        // Ready, or an error that the read reports.
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            // The answer has begun: libmodbus reads it with its byte time-out.
            modbus_set_response_timeout(ctx_, 0, kByteTimeoutMs * 1000);
            const int n = modbus_receive_confirmation(ctx_, rsp);
            err = errno;
            return n;
        }
    }
    // A stop and a time-out look alike here; Exchange tells them apart with StopAsked.
    err = ETIMEDOUT;
    return -1;
#endif
}

// Two reads of 2 registers from station 7, one at 0 and one at 100, are confusable: both answers
// carry 4 data bytes and no register. With counts of 2 and 3 the byte counts 4 and 6 differ.
bool ModbusLink::Confusable(const Request& earlier, const Request& next) {
    // The station byte tells two stations' answers apart; 0 is answered by any station.
    if (earlier.station != 0 && next.station != 0 && earlier.station != next.station)
        return false;
    if (earlier.function != next.function)
        return false;
    // A read answer carries only its byte count; an echo carries register and word.
    if (next.function == protocol::kFnReadHolding)
        return earlier.count == next.count;
    if (next.function == protocol::kFnWriteSingle)
        return earlier.first == next.first && earlier.words == next.words;
    // The words are not compared here, so two writes of different values to the same registers
    // still count as confusable.
    return earlier.first == next.first && earlier.count == next.count;
}

// Returns 0 when nothing came within ms, which is no failure; err has a meaning only along with
// -1.
int ModbusLink::ReadSome(int ms, std::uint8_t* buf, int size, int& err) {
#ifdef _WIN32
    if (!tcp_) {
        // No descriptor to wait on: libmodbus reads whatever comes as a frame.
        std::uint8_t rsp[MODBUS_MAX_ADU_LENGTH] = {};
        modbus_set_response_timeout(ctx_, 0, static_cast<std::uint32_t>(std::max(ms, 1)) * 1000);
        const int n = modbus_receive_confirmation(ctx_, rsp);
        err = errno;
        if (n < 0 && err != ETIMEDOUT && Gone(err))
            return -1;
        int got = n > 0 ? n : 0;
        // A failed receive does not tell how much it read. The buffer started zeroed, so the last
        // non-zero byte marks the end: 01 03 00 00 counts as 2 bytes, and closing zeros are lost.
        if (n <= 0)
            for (int k = MODBUS_MAX_ADU_LENGTH; k > 0; --k)
                if (rsp[k - 1] != 0) {
                    got = k;
                    break;
                }
        std::memcpy(buf, rsp, static_cast<std::size_t>(std::min(got, size)));
        return std::min(got, size);
    }
    const SOCKET sock = static_cast<SOCKET>(modbus_get_socket(ctx_));
    fd_set set;
    FD_ZERO(&set);
    FD_SET(sock, &set);
    // Split into seconds and microseconds: 1500 ms becomes 1 and 500000.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    const int ready = ::select(0, &set, nullptr, nullptr, &tv);
    if (ready <= 0)
        return 0;
    const int n = ::recv(sock, reinterpret_cast<char*>(buf), size, 0);
    // 0 means that the gateway closed the connection. It gets the same error as a failed read, one
    // that Gone recognises.
    if (n <= 0) {
        err = ECONNRESET;
        return -1;
    }
    return n;
#else
    pollfd p{modbus_get_socket(ctx_), POLLIN, 0};
    const int ready = ::poll(&p, 1, ms);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return 0;
    // When poll itself failed the read is skipped, so errno still holds poll's error below.
    const ssize_t n = ready < 0 ? -1 : ::read(p.fd, buf, static_cast<std::size_t>(size));
    if (n > 0)
        return static_cast<int>(n);
    if (n == 0 && !tcp_)
        return 0; // a pty whose other side is closed for a moment
    // The end of a TCP stream sets no errno, so it is given one that Gone recognises.
    err = n == 0 ? ECONNRESET : errno;
    if (err == EAGAIN || err == EINTR)
        return 0;
    return -1;
#endif
}

// Each byte that comes restarts the quiet time. With a time-out of 500 ms a silent line costs 500
// ms, and one that never stops costs about 2 s.
std::size_t ModbusLink::Recover() {
    // A babbling line is never silent: after this long the next request goes out anyway.
    const auto timeout = std::chrono::milliseconds(o_.timeoutMs);
    const Clock::time_point giveUp = Clock::now() + 4 * timeout;
    Clock::time_point quietUntil = Clock::now() + timeout;
    std::size_t drained = 0;
    std::uint8_t buf[256];
    for (Clock::time_point now = Clock::now(); now < quietUntil && now < giveUp && !StopAsked();
         now = Clock::now()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(quietUntil - now).count();
        int err = 0;
        const int n = ReadSome(static_cast<int>(std::clamp<long long>(left, 1, kSliceMs)), buf,
                               sizeof buf, err);
        if (n < 0)
            break; // the next send reports the failure
        if (n > 0) {
            drained += static_cast<std::size_t>(n);
            quietUntil = Clock::now() + timeout;
        }
    }
    // Drops what came in between the last read and now.
    modbus_flush(ctx_);
    // Half a frame left here would put the next header at the wrong offset.
    if (tcp_)
        tcpIn_.clear();
    // The next WaitForSilence then adds only the gap.
    lineFree_ = Clock::now();
    if (o_.verbose) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - kStart).count();
        std::fprintf(stderr, "%10.3f drained %zu byte%s before the next request\n", ms, drained,
                     drained == 1 ? "" : "s");
    }
    return drained;
}

// pdu begins with the unit, so its size is the MBAP length as it stands: a read of 6 bytes gives
// 00 06 and 12 bytes on the wire. wire is filled before the sending starts, so the monitor can
// show it even when the send fails.
bool ModbusLink::SendTcp(const ByteArray& pdu, ByteArray& wire, int& err) {
    // Counted up for each try and not for each request, so a late answer to the first try is not
    // taken for the second's. After 65535 it wraps to 0.
    ++transaction_;
    // The MBAP header: transaction, protocol 0, the length of unit and PDU, then the unit.
    const auto length = static_cast<std::uint16_t>(pdu.size());
    wire = {static_cast<std::uint8_t>(transaction_ >> 8),
            static_cast<std::uint8_t>(transaction_ & 0xFF),
            0,
            0,
            static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length & 0xFF)};
    wire.insert(wire.end(), pdu.begin(), pdu.end());
    std::size_t done = 0;
    // send may take only part of the bytes; done marks where the next call goes on.
    while (done < wire.size()) {
#ifdef _WIN32
        const int w = ::send(static_cast<SOCKET>(modbus_get_socket(ctx_)),
                             reinterpret_cast<const char*>(wire.data() + done),
                             static_cast<int>(wire.size() - done), 0);
#else
        // Without MSG_NOSIGNAL a connection closed by the other side would raise SIGPIPE, which
        // ends the program by default; this way it comes back as EPIPE.
        const ssize_t w =
            ::send(modbus_get_socket(ctx_), wire.data() + done, wire.size() - done, MSG_NOSIGNAL);
#endif
        if (w <= 0) {
#ifdef _WIN32
            err = ECONNRESET;
#else
            err = w == 0 ? ECONNRESET : errno;
            if (err == EINTR)
                continue;
#endif
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

// The buffer is looked at before the clock and the socket. Frames that came in together are
// therefore handed out one per call, and a whole frame already read counts even after the
// deadline.
int ModbusLink::ReceiveTcpFrame(Clock::time_point until, ByteArray& frame, int& err) {
    constexpr std::size_t kHeader = 6; // transaction, protocol, length; the unit follows
    for (;;) {
        if (tcpIn_.size() >= kHeader) {
            const std::size_t length = static_cast<std::size_t>(tcpIn_[4] << 8 | tcpIn_[5]);
            // The length covers unit and PDU, so 2 is unit and function alone, and 254 is the unit
            // with the longest PDU of 253. On -2 the bytes stay in tcpIn_ for the monitor, until
            // Recover clears them.
            if (tcpIn_[2] != 0 || tcpIn_[3] != 0 || length < 2 || length > 254)
                return -2;
            if (tcpIn_.size() >= kHeader + length) {
                // An answer with 2 registers has length 7 (unit, function, byte count, 4 data
                // bytes), so 13 bytes are taken and the rest stays for the next call.
                frame.assign(tcpIn_.begin(), tcpIn_.begin() + static_cast<long>(kHeader + length));
                tcpIn_.erase(tcpIn_.begin(), tcpIn_.begin() + static_cast<long>(kHeader + length));
                return 1;
            }
        }
        const auto now = Clock::now();
        if (StopAsked() || now >= until)
            return 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        std::uint8_t buf[512];
        const int n = ReadSome(static_cast<int>(std::clamp<long long>(left.count(), 1, kSliceMs)),
                               buf, sizeof buf, err);
        if (n < 0)
            return -1;
        tcpIn_.insert(tcpIn_.end(), buf, buf + n);
    }
}

// Good data, an exception other than busy, a stop or a failed line ends the tries at once.
// Silence, a busy module and a bad answer use up a try, and what they left is weighed after the
// loop.
ExchangeResult ModbusLink::Exchange(const Request& q) {
    ExchangeResult r;
    const ByteArray pdu = protocol::RequestBytes(q);
    // libmodbus takes answers of its own station only; station 0 is answered by whichever
    // module is on the line, and CheckAnswer judges every answer anyway.
    modbus_set_slave(ctx_, q.station);
    // Retries count the tries after the first: 2 make 3 tries, and 0 still sends once.
    const int tries = 1 + o_.retries;
    AnswerCheck last;
    bool answered = false;
    bool busy = false;
    int late = 0;            // TCP: answers to earlier requests
    std::size_t drained = 0; // RTU: bytes that came after a try's time-out
    const std::string to = "address " + std::to_string(q.station) + " on " + where_;
    auto stopped = [&r]() {
        r.status = ExchangeResult::Stopped;
        r.message = "stopped";
        return r;
    };
    auto lineFailed = [&](int err, const char* what) {
        r.status = ExchangeResult::LineFailed;
        r.gone = Gone(err) || SystemErrorGone();
        r.message = (r.gone ? "the line is gone (" + where_ + "): " : what + where_ + ": ") +
                    SystemErrorText(err);
        return r;
    };
    for (int attempt = 0; attempt < tries; ++attempt) {
        // Over TCP the transaction id tells a late answer apart, over RTU only the station
        // byte can: the line is drained first unless that tells. Noise is drained always.
        if (pending_ == Pending::Garbled ||
            (pending_ == Pending::Unanswered && !tcp_ && Confusable(unanswered_, q)))
            drained += Recover();
        pending_ = Pending::None;
        WaitForSilence();
        // WaitForSilence returns early on a stop, and the request must not go out then.
        if (StopAsked())
            return stopped();
        ByteArray wire;
        int err = 0;
        if (tcp_) {
            if (!SendTcp(pdu, wire, err)) {
                Monitor("tx", wire.data(), wire.size());
                return lineFailed(err, "cannot send to ");
            }
            Monitor("tx", wire.data(), wire.size());
        } else {
            // Stray bytes that came during the silence would otherwise be read as the start of the
            // answer.
            modbus_flush(ctx_);
            // This frame serves the monitor and the timing. What goes out is pdu, to which
            // libmodbus adds the CRC itself.
            wire = protocol::RequestFrame(q);
            Monitor("tx", wire.data(), wire.size());
            if (modbus_send_raw_request(ctx_, pdu.data(), static_cast<int>(pdu.size())) < 0)
                return lineFailed(errno, "cannot send on ");
        }
        // The send may return while the bytes are still leaving the port, so the end is reckoned:
        // 8 bytes at 9600 8N1 take about 8.3 ms. Over RTU an answer replaces this estimate.
        lineFree_ = Clock::now() + charTime_ * static_cast<int>(wire.size());
        // From here on an answer may come late.
        pending_ = Pending::Unanswered;
        unanswered_ = q;
        AnswerCheck c;
        bool got = false;
        if (tcp_) {
            // One deadline for the whole try; frames dropped below do not extend it.
            const Clock::time_point until = Clock::now() + std::chrono::milliseconds(o_.timeoutMs);
            for (;;) {
                ByteArray frame;
                const int k = ReceiveTcpFrame(until, frame, err);
                if (k == -1)
                    return lineFailed(err, "cannot read from ");
                if (k == -2) {
                    // Out of step with the stream: what is left of it is drained.
                    Monitor("rx", tcpIn_.data(), tcpIn_.size());
                    c = AnswerCheck{};
                    c.verdict = AnswerCheck::Garbled;
                    got = true;
                    break;
                }
                if (k == 0)
                    break;
                Monitor("rx", frame.data(), frame.size());
                const std::uint16_t id = static_cast<std::uint16_t>(frame[0] << 8 | frame[1]);
                if (id != transaction_) {
                    // An earlier request's answer, come late: dropped, and the wait goes on.
                    ++late;
                    continue;
                }
                const AnswerCheck one = CheckAnswer(q, frame.data(), frame.size(), true);
                // One of another unit or function: dropped too.
                if (one.verdict == AnswerCheck::OtherStation ||
                    one.verdict == AnswerCheck::OtherFunction) {
                    // Kept for the message: if nothing better comes before the tries run out, the
                    // result is a bad answer and not silence.
                    answered = true;
                    last = one;
                    continue;
                }
                c = one;
                got = true;
                break;
            }
            if (StopAsked())
                return stopped();
            if (!got)
                continue; // a time-out; the transaction id keeps its answer apart
        } else {
            // The zeros matter: ReceiveAnswer, the test for silence and the trimming for the
            // monitor take a zero as a byte not read.
            std::uint8_t rsp[MODBUS_MAX_ADU_LENGTH] = {};
            const int n = ReceiveAnswer(rsp, err);
            if (n < 0 && err == ETIMEDOUT && rsp[0] == 0 && rsp[1] == 0) {
                // Nothing came.
                if (StopAsked())
                    return stopped();
                continue;
            }
            lineFree_ = Clock::now(); // an answer: our request has left the wire
            if (n < 0 && Gone(err)) {
                r.status = ExchangeResult::LineFailed;
                r.gone = true;
                r.message = "the line is gone (" + where_ + "): " + std::strerror(err);
                return r;
            }
            // libmodbus drops an answer of another station with 0, and a bad CRC with -1;
            // the bytes it read are in rsp either way.
            const std::size_t available = n > 0 ? static_cast<std::size_t>(n) : sizeof rsp;
            c = CheckAnswer(q, rsp, available, false);
            // When libmodbus gave no count, closing zeros may be bytes that never came, so the
            // monitor leaves them off but keeps at least one byte.
            std::size_t shown = std::min(c.length, available);
            if (n <= 0)
                while (shown > 1 && rsp[shown - 1] == 0)
                    --shown;
            Monitor("rx", rsp, shown);
        }
        if (c.verdict == AnswerCheck::Ok) {
            // The request has its answer, so the next one need not drain the line.
            pending_ = Pending::None;
            r.status = ExchangeResult::Ok;
            r.words = c.words;
            r.station = c.station;
            return r;
        }
        if (c.verdict == AnswerCheck::Exception) {
            // A refusal settles the request as data does; nothing more is expected for it.
            pending_ = Pending::None;
            r.exceptionCode = c.exceptionCode;
            r.station = c.station;
            // Busy: asked again, as after a time-out.
            if (c.exceptionCode == kBusy) {
                busy = true;
                continue;
            }
            r.status = ExchangeResult::Exception;
            r.message = to + " answered with an exception: " + ExceptionName(c.exceptionCode);
            return r;
        }
        answered = true;
        last = c;
        // Noise makes the next try, or the next Exchange, drain the line first. Other faults leave
        // Unanswered standing, as the right answer may still be on its way.
        if (c.verdict == AnswerCheck::BadCrc || c.verdict == AnswerCheck::Garbled)
            pending_ = Pending::Garbled;
    }
    if (late > 0 && o_.verbose) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - kStart).count();
        std::fprintf(stderr, "%10.3f dropped %d late answer%s to earlier requests\n", ms, late,
                     late == 1 ? "" : "s");
    }
    // One busy answer outweighs what the other tries brought: busy, then silence twice, is
    // reported as busy after 3 tries.
    if (busy) {
        r.status = ExchangeResult::Exception;
        r.exceptionCode = kBusy;
        r.message = to + " answered with an exception: " + ExceptionName(kBusy) + " (" +
                    TriesText(tries) + ")";
        return r;
    }
    // last holds the latest fault only, so a bad CRC followed by a wrong station is reported as
    // the wrong station, with badCrc false.
    if (answered) {
        r.status = ExchangeResult::BadAnswer;
        r.badCrc = last.verdict == AnswerCheck::BadCrc;
        r.message = FaultText(q, last) + " to " + to + " (" + TriesText(tries) + ")";
        return r;
    }
    // Reached when no try brought an answer that counted. The advice depends on late and drained:
    // bytes that came too late speak for a longer time-out, none at all for the wiring or the
    // settings.
    r.status = ExchangeResult::NoAnswer;
    r.message = "no answer from " + to + " within " + std::to_string(o_.timeoutMs) + " ms (" +
                TriesText(tries) + ")" +
                (late > 0 || drained > 0
                     ? ": answers came after the time-out; a longer --timeout may reach the module"
                     : ": check wiring, address and line settings");
    return r;
}

} // namespace cli
