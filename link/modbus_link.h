// The line to the module through libmodbus: its RTU master on a serial port, its TCP
// client to a gateway. A request goes out as data and comes back as words, checked
// against the request in one place whichever transport carried it.
#pragma once

#include "link/link_settings.h"
#include "protocol/request.h" // protocol/

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _modbus; // NOLINT(bugprone-reserved-identifier): libmodbus's name of modbus_t

class PortLock;

namespace cli {

using protocol::Request;

struct ExchangeResult {
    enum Status {
        Ok,
        NoAnswer,   // silence
        BadAnswer,  // something came, but not the answer: bad CRC, another station or function
        Exception,  // the module refused
        LineFailed, // the port or connection failed
        Stopped,    // SIGINT or SIGTERM while waiting
    } status = NoAnswer;
    std::vector<std::uint16_t> words; // Ok: the registers read, or the word a write echoed
    int station = 0;       // Ok, Exception: who answered (the module's own address behind 0)
    int exceptionCode = 0; // Exception
    std::string message;   // anything but Ok: one line, port and line setting named
    bool gone = false;     // LineFailed: the device went away (an adapter pulled)
    bool badCrc = false;   // BadAnswer: what came had a bad CRC
};

class ModbusLink {
public:
    ~ModbusLink();
    ModbusLink(const ModbusLink&) = delete;
    ModbusLink& operator=(const ModbusLink&) = delete;

    // Opens and takes the port, or connects to the gateway; none, with `error`, when it fails.
    static std::unique_ptr<ModbusLink> Open(const LinkSettings& o, std::string& error);

    // Sends the request after the line's silence and waits for its answer, trying again on
    // silence or a bad answer as --retries says. A stop signal ends the wait at once.
    ExchangeResult Exchange(const Request& request);

    // The answer time-out and the tries after the first, from the next request on.
    void SetAnswerTime(int timeoutMs, int retries) {
        o_.timeoutMs = timeoutMs;
        o_.retries = retries;
    }

    // "/dev/ttyUSB0 at 9600 8N1" or "the gateway 10.0.0.5:502".
    const std::string& where() const { return where_; }

private:
    using Clock = std::chrono::steady_clock;
    ModbusLink(_modbus* ctx, LinkSettings o, std::string where, bool tcp);
    void Monitor(const char* direction, const std::uint8_t* bytes, std::size_t n) const;
    void WaitForSilence() const;
    // Waits until the line has been silent for the answer time-out, then flushes it, so
    // that a late or garbled answer is never read as the next request's; the bytes drained.
    std::size_t Recover();
    // Whether an answer meant for `earlier` could pass as one for `next`.
    static bool Confusable(const Request& earlier, const Request& next);
    // RTU: reads an answer into rsp (zeroed by the caller) within the time-out: its length,
    // or -1 with errno's value in err; -1 with ETIMEDOUT and rsp untouched when nothing came
    // in time or a stop came first.
    int ReceiveAnswer(std::uint8_t* rsp, int& err) const;
    // TCP: sends the request under a new transaction id.
    bool SendTcp(const ByteArray& pdu, ByteArray& wire, int& err);
    // TCP: the next whole frame (MBAP header and PDU) until `until`: 1, 0 on the time-out or
    // a stop, -1 with err when the connection failed, -2 when the stream lost its framing.
    int ReceiveTcpFrame(Clock::time_point until, ByteArray& frame, int& err);
    // Bytes waiting on the line or connection within `ms`: their count, -1 on a failure.
    int ReadSome(int ms, std::uint8_t* buf, int size, int& err);

    _modbus* ctx_;
    LinkSettings o_;
    std::string where_;
    bool tcp_;
    std::unique_ptr<PortLock> lock_;
    Clock::duration charTime_{};
    Clock::duration gap_{};
    Clock::time_point lineFree_{}; // when the line last fell silent
    // After a request without a good answer: its answer may still come, or noise goes on.
    enum class Pending { None, Unanswered, Garbled } pending_ = Pending::None;
    Request unanswered_;
    std::uint16_t transaction_ = 0; // TCP: the id of the last request sent
    ByteArray tcpIn_;               // TCP: bytes read but not yet taken as a frame
};

// Milliseconds since the program started, as -v stamps its lines.
double MonitorMs();

// The module's exception codes by name.
std::string ExceptionName(int code);

} // namespace cli
