#include "reset_comm.h"

#include "exit_status.h"
#include "firmware_codes_in_use.h"
#include "modbus_link.h"
#include "output.h"
#include "stop_signal.h"
#include "value_io.h"
#include "values.h"
#include "writes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// Whether a module answers at o's line setting and `address`.
bool Answers(const Options& o, int address) {
    std::string error;
    auto link = ModbusLink::Open(o, error);
    if (!link)
        return false;
    std::map<std::uint16_t, std::uint16_t> words;
    ReadFailure quiet;
    return ReadWords(*link, address, o, {protocol::ValueNamed("address")}, words, &quiet) == kDone;
}

std::string Where(const Options& o, int address) {
    return (o.port.rfind("tcp://", 0) == 0
                ? std::string("the gateway")
                : std::to_string(o.baud) + " 8" + static_cast<char>(std::toupper(o.parity[0])) +
                      std::to_string(o.stopBits)) +
           ", address " + std::to_string(address);
}

// Sends the reset until it is echoed: once, or with --wait every 100 ms until the time
// is up, while the technician powers the module up.
int SendUntilEchoed(const Options& o, const protocol::Request& request, const CodeInUse& code) {
    const bool waiting = o.waitSeconds > 0;
    Options sending = o;
    if (waiting) {
        sending.retries = 0;
        sending.timeoutMs = std::min(o.timeoutMs, 100);
    }
    const auto start = Clock::now();
    const auto until = start + std::chrono::milliseconds(std::llround(o.waitSeconds * 1000));
    const bool bar = waiting && ::isatty(2) != 0;
    std::unique_ptr<ModbusLink> link;
    std::string error;
    ExchangeResult r;
    for (long long k = 1;; ++k) {
        if (!link)
            link = ModbusLink::Open(sending, error);
        if (link) {
            r = link->Exchange(request);
            if (r.status == ExchangeResult::Ok)
                break;
            if (r.gone)
                link.reset(); // a module powered with its adapter: opened again next time
        } else {
            r.message = error;
        }
        if (StopAsked())
            return kStopped;
        const auto now = Clock::now();
        if (!waiting || now >= until) {
            if (bar)
                ErrorText("\r\033[K");
            Error("communication reset: " + r.message +
                  (waiting
                       ? "; no echo within " + std::to_string(std::llround(o.waitSeconds)) + " s"
                       : " (the reset works only within 2 s of the module's power-up)") +
                  CodeHint(r, code, "communication reset"));
            return link ? StatusOf(r) : kNoAnswer;
        }
        if (bar) {
            const auto left = std::chrono::duration_cast<std::chrono::seconds>(until - now).count();
            ErrorPrintf("\rtm60ctl: power the module up now; sending the reset every 100 ms, "
                        "%lld s left \033[K",
                        static_cast<long long>(left));
        }
        const auto next = start + std::chrono::milliseconds(100 * k);
        if (next > Clock::now() &&
            !SleepUnlessStopped(
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() +
                1))
            return kStopped;
    }
    if (bar)
        ErrorText("\r\033[K");
    return kDone;
}

} // namespace

int ResetComm(const Options& o) {
    const CodeInUse code = FirmwareCodesInUse(o).commReset;
    protocol::WriteInput in;
    in.station = static_cast<std::uint8_t>(o.address);
    // The line checks the echo against the request.
    const protocol::WritePlan plan = protocol::PlanWrite(
        protocol::WriteOf("comm-reset"), in, {protocol::kDefaultRestartCode, code.code});
    if (const int sent = SendUntilEchoed(o, plan.request, code))
        return sent;
    // The echo says nothing of whether the module took the reset: ask it.
    Options reset = o;
    reset.baud = protocol::kResetBaud;
    reset.parity = "none";
    reset.stopBits = 1;
    if (Answers(reset, protocol::kResetAddress)) {
        if (o.json)
            Out(nlohmann::ordered_json{{"reset", true},
                                       {"baud", protocol::kResetBaud},
                                       {"parity", "none"},
                                       {"stop-bits", "1"},
                                       {"address", protocol::kResetAddress}}
                    .dump() +
                "\n");
        else
            Out("reset: the module is at " + std::to_string(protocol::kResetBaud) +
                " 8N1, address " + std::to_string(protocol::kResetAddress) + "\n");
        return kDone;
    }
    if (StopAsked())
        return kStopped;
    if (Answers(o, o.address)) {
        Error("the module kept its settings: send reset-comm within 2 s of power-up, or use "
              "--wait");
        return kMismatch;
    }
    if (StopAsked())
        return kStopped;
    Error("after the reset the module answers neither at " + Where(reset, protocol::kResetAddress) +
          " nor at " + Where(o, o.address));
    return kNoAnswer;
}

} // namespace cli
