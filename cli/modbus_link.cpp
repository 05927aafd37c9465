/*
 * Carries requests to a Modbus module through libmodbus, over a serial port or a TCP gateway. Open
 * resolves the port, locks a serial one, connects and applies the line settings; the link it
 * returns owns the context and the lock. Exchange waits for silence, sends, waits for the answer
 * and lets CheckAnswer judge it, trying again on silence or a bad answer. lineFree_ ties these
 * steps together: each send and each answer sets when the line falls idle, and WaitForSilence
 * counts from it. The waits run in slices so that a stop is noticed soon.
 */
#include "modbus_link.h"

#include "answer_check.h"
#include "line_rate.h"
#include "port_lock.h"
#include "stop_signal.h"
#include "system_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <modbus.h>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#else
#include <netdb.h>
#include <poll.h>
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

// errno values of a device that has gone, or a connection that has.
bool Gone(int err) {
    return err == EIO || err == ENXIO || err == EBADF || err == ECONNRESET || err == EPIPE ||
           err == ENODEV;
}

// Any text but odd and even counts as no parity.
char ParityLetter(const std::string& p) {
    return p == "odd" ? 'O' : p == "even" ? 'E' : 'N';
}

#ifndef _WIN32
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
        // Holder may come back empty; the message then speaks of another program.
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
    // No lookup here: a host that does not resolve fails later, in modbus_connect.
    return true;
#else
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the return code is used, since libmodbus looks the host up again when it connects.
    // Asking first lets the message tell an unknown name from a gateway that does not respond.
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

std::string HostText(const PortName& p) {
    // An IPv6 address has colons of its own, so it is bracketed before a port is added: ::1 with
    // port 502 reads [::1]:502.
    return p.host.find(':') != std::string::npos ? "[" + p.host + "]" : p.host;
}

// The bytes libmodbus puts on the wire for a raw request: over RTU the frame and its CRC,
// over TCP the MBAP header (transaction 0, protocol 0, length) and the PDU.
ByteArray WireFrame(const Request& q, const ByteArray& pdu, bool tcp) {
    if (!tcp)
        return protocol::RequestFrame(q);
    // The length counts the bytes after the header, station included: a request of 6 bytes gets 00
    // 00 00 00 00 06 in front. The result serves the -v display and the reckoning of time on the
    // wire; what is sent is framed by libmodbus.
    const auto length = static_cast<std::uint16_t>(pdu.size());
    ByteArray out{0,
                  0,
                  0,
                  0,
                  static_cast<std::uint8_t>(length >> 8),
                  static_cast<std::uint8_t>(length & 0xFF)};
    out.insert(out.end(), pdu.begin(), pdu.end());
    return out;
}

std::string TriesText(int tries) {
    return std::to_string(tries) + (tries == 1 ? " try" : " tries");
}

} // namespace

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
    default:
        return "exception " + std::to_string(code);
    }
}

ModbusLink::ModbusLink(_modbus* ctx, Options o, std::string where, bool tcp)
    : ctx_(ctx), o_(std::move(o)), where_(std::move(where)), tcp_(tcp) {
    // A start bit, 8 data bits, parity if any, and the stop bits. 8N1 makes 10 bits, so at 9600
    // baud a character takes about 1.04 ms and the gap of 3.5 characters about 3.65 ms.
    const int bits = 1 + 8 + (o_.parity == "none" ? 0 : 1) + o_.stopBits;
    charTime_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bits) / o_.baud));
    // 3.5 characters of silence before a frame; a fixed 1.75 ms above 19200 baud.
    gap_ = tcp_ ? Clock::duration::zero()
           : o_.baud > 19200
               ? std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(1750))
               : charTime_ * 7 / 2;
    // The line counts as just used, so the first request on a serial port waits a full gap too.
    lineFree_ = Clock::now();
}

ModbusLink::~ModbusLink() {
    // The port is closed while the lock is still held, because lock_ is destroyed only after this
    // body has run.
    modbus_close(ctx_);
    modbus_free(ctx_);
}

// Each failure returns null with `error` set and gives back what was taken so far. A context that
// never connected is only freed; after the connect, the lambda `fail` closes it as well. The lock
// is a local until the end, so an early return drops it.
std::unique_ptr<ModbusLink> ModbusLink::Open(const Options& o, std::string& error) {
    const auto port = ResolvePort(o.port, error);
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
        // The pi variant of the TCP context takes host names and IPv6 addresses, and the port as
        // text.
        ctx = modbus_new_tcp_pi(port->host.c_str(), service.c_str());
    } else {
        // Checked for a serial port only; over TCP this program sets no rate.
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
    // libmodbus must not reconnect or flush on its own: Exchange alone decides what is tried again
    // and when.
    modbus_set_error_recovery(ctx, MODBUS_ERROR_RECOVERY_NONE);
    // The time-out is given in seconds and microseconds, and libmodbus refuses a microsecond part
    // above 999999; 200 ms makes 200000.
    modbus_set_byte_timeout(ctx, 0, kByteTimeoutMs * 1000);
    if (modbus_connect(ctx) != 0) {
        // Taken at once, since modbus_free may change errno.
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
    // For failures after the connect. The caller builds the message before this runs, so the close
    // cannot change the errno it quotes.
    auto fail = [&](const std::string& message) {
        error = message;
        modbus_close(ctx);
        modbus_free(ctx);
        return nullptr;
    };
    if (!port->tcp) {
#ifndef _WIN32
        // The descriptor exists only after the connect. Take worked from the device's name; Hold
        // and SetLineRate work on the open port.
        const int fd = modbus_get_socket(ctx);
        if (!lock->Hold(fd, error))
            return fail(error);
        std::string why;
        if (!SetLineRate(fd, o.baud, why))
            return fail("cannot set " + port->shown + " to " + std::to_string(o.baud) +
                        " baud: " + why);
#endif
        // libmodbus applies the RS-485 mode and RTS to the open port, so both come after the
        // connect. Without the options they are left as they are.
        if (o.rs485 && modbus_rtu_set_serial_mode(ctx, MODBUS_RTU_RS485) != 0)
            return fail("the driver of " + port->shown +
                        " has no RS-485 mode: " + modbus_strerror(errno));
        if (!o.rts.empty() &&
            modbus_rtu_set_rts(ctx, o.rts == "up" ? MODBUS_RTU_RTS_UP : MODBUS_RTU_RTS_DOWN) != 0)
            return fail("cannot toggle RTS on " + port->shown + ": " + modbus_strerror(errno));
    }
    // The link's destructor now closes and frees ctx, so `fail` must not be used past this point.
    // The lock moves in to last as long as the open port.
    std::unique_ptr<ModbusLink> link(new ModbusLink(ctx, o, where, port->tcp));
    link->lock_ = std::move(lock);
    return link;
}

void ModbusLink::Monitor(const char* direction, const std::uint8_t* bytes, std::size_t n) const {
    if (!o_.verbose)
        return;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - kStart).count();
    std::string line;
    // Room for a space, two hex digits and the terminating null.
    char hex[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        line += hex;
    }
    std::fprintf(stderr, "%10.3f %s%s\n", ms, direction, line.c_str());
}

void ModbusLink::WaitForSilence() const {
    // On a stop the wait ends early, with the line perhaps not yet silent, so the caller must look
    // at StopAsked before it sends.
    const Clock::time_point until = lineFree_ + gap_;
    for (Clock::time_point now = Clock::now(); now < until && !StopAsked(); now = Clock::now())
        std::this_thread::sleep_for(
            std::min<Clock::duration>(until - now, std::chrono::milliseconds(kSliceMs)));
}

// Returns libmodbus's count, or a negative number with the reason in `err`. The caller must pass
// `rsp` zeroed: with a time-out, two leading zero bytes mean that nothing came, and other bytes
// there mean an answer that broke off.
int ModbusLink::ReceiveAnswer(std::uint8_t* rsp, int& err) const {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(o_.timeoutMs);
#ifdef _WIN32
    // No descriptor to wait on: libmodbus waits for the first byte itself, one slice at a
    // time, so that a stop is seen within a slice.
    for (;;) {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        // At least 1 ms even when the time is up, because libmodbus refuses a time-out of zero.
        const int slice = static_cast<int>(std::clamp<long long>(left, 1, kSliceMs));
        modbus_set_response_timeout(ctx_, 0, static_cast<std::uint32_t>(slice) * 1000);
        const int n = modbus_receive_confirmation(ctx_, rsp);
        err = errno;
        const bool nothing = n < 0 && err == ETIMEDOUT && rsp[0] == 0 && rsp[1] == 0;
        // The last slice is the one that covers all the time left: with 15 ms left the slice is 15
        // and the loop ends after it, while with 50 ms left it is 20 and another follows.
        if (!nothing || StopAsked() || left <= slice)
            return n;
    }
#else
    pollfd p{modbus_get_socket(ctx_), POLLIN, 0};
    while (!StopAsked()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // Less than a whole millisecond is rounded down to 0 and ends the wait.
        if (left.count() <= 0)
            break;
        const int slice = static_cast<int>(std::min<long long>(left.count(), kSliceMs));
        // A signal can interrupt poll with EINTR; the loop then goes round and sees the stop flag
        // instead of reporting an error.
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
    // A stop ends here as well as a time-out; Exchange tells them apart by asking StopAsked.
    err = ETIMEDOUT;
    return -1;
#endif
}

// An exception is a proper answer and is returned at once, like Ok, a failed line or a stop. Only
// silence and answers that CheckAnswer rejects use up further tries.
ExchangeResult ModbusLink::Exchange(const Request& q) {
    ExchangeResult r;
    const ByteArray pdu = protocol::RequestBytes(q);
    const ByteArray wire = WireFrame(q, pdu, tcp_);
    // libmodbus takes answers of its own station only; station 0 is answered by whichever
    // module is on the line, and CheckAnswer judges every answer anyway.
    modbus_set_slave(ctx_, q.station);
    // The first send is not a retry: 2 retries allow 3 sends.
    const int tries = 1 + o_.retries;
    AnswerCheck last;
    bool answered = false;
    const std::string to = "address " + std::to_string(q.station) + " on " + where_;
    for (int attempt = 0; attempt < tries; ++attempt) {
        WaitForSilence();
        if (StopAsked()) {
            r.status = ExchangeResult::Stopped;
            r.message = "stopped";
            return r;
        }
        // Drops bytes left over from a late answer to an earlier try, which would be read as the
        // answer to this one.
        modbus_flush(ctx_);
        Monitor("tx", wire.data(), wire.size());
        // The first byte of a raw request is the station; libmodbus adds the CRC or the TCP
        // header.
        if (modbus_send_raw_request(ctx_, pdu.data(), static_cast<int>(pdu.size())) < 0) {
            const int err = errno;
            r.status = ExchangeResult::LineFailed;
            r.gone = Gone(err) || SystemErrorGone();
            r.message = (r.gone ? "the line is gone (" + where_ + "): "
                                : "cannot send on " + where_ + ": ") +
                        SystemErrorText(err);
            return r;
        }
        // The send may return while bytes still wait in the driver, so the end of the frame is
        // reckoned: 8 bytes at 9600 8N1 take about 8.3 ms. If no answer comes, the next gap counts
        // from here.
        lineFree_ = Clock::now() + charTime_ * static_cast<int>(wire.size());
        std::uint8_t rsp[MODBUS_MAX_ADU_LENGTH] = {};
        int err = 0;
        const int n = ReceiveAnswer(rsp, err);
        if (n < 0 && err == ETIMEDOUT && rsp[0] == 0 && rsp[1] == 0) {
            // Nothing came.
            if (StopAsked()) {
                r.status = ExchangeResult::Stopped;
                r.message = "stopped";
                return r;
            }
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
        const AnswerCheck c = CheckAnswer(q, rsp, available, tcp_);
        // With no count, zeros at the end are taken for unused buffer and cut, down to one byte.
        // This affects only what -v shows.
        std::size_t shown = std::min(c.length, available);
        if (n <= 0)
            while (shown > 1 && rsp[shown - 1] == 0)
                --shown;
        Monitor("rx", rsp, shown);
        if (c.verdict == AnswerCheck::Ok) {
            r.status = ExchangeResult::Ok;
            r.words = c.words;
            r.station = c.station;
            return r;
        }
        if (c.verdict == AnswerCheck::Exception) {
            r.status = ExchangeResult::Exception;
            r.exceptionCode = c.exceptionCode;
            r.station = c.station;
            r.message = to + " answered with an exception: " + ExceptionName(c.exceptionCode);
            return r;
        }
        answered = true;
        last = c;
    }
    // A bad answer outweighs silence: if the first try brings a bad CRC and the second nothing,
    // the result is BadAnswer with badCrc set, not NoAnswer.
    if (answered) {
        r.status = ExchangeResult::BadAnswer;
        r.badCrc = last.verdict == AnswerCheck::BadCrc;
        r.message = FaultText(q, last) + " to " + to + " (" + TriesText(tries) + ")";
        return r;
    }
    r.status = ExchangeResult::NoAnswer;
    r.message = "no answer from " + to + " within " + std::to_string(o_.timeoutMs) + " ms (" +
                TriesText(tries) + "): check wiring, address and line settings";
    return r;
}

} // namespace cli
