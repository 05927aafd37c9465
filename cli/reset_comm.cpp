/*
 * Restarts the module or resets its communication settings, and registers both commands. A restart
 * is one exchange whose echo counts as success. For the reset an echo is not enough: each round
 * sends it, closes the line, then asks for the module's ID at the default settings and, if nobody
 * answers, at the old ones. ResetComm runs one round, or repeats rounds until the wait is over,
 * and turns the last outcome into output and an exit status.
 */
#include "cli/reset_comm.h"

#include "cli/exit_status.h"
#include "cli/firmware_codes_in_use.h"
#include "cli/option_checks.h"
#include "cli/output.h"
#include "cli/value_io.h"
#include "link/modbus_link.h"
#include "link/stop_signal.h"
#include "protocol/values.h"
#include "protocol/writes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unistd.h>

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

struct ResetCommOptions {
    double waitSeconds = 0; // resend until echoed, this long
};

// Uses the restart code in use for o and passes the default for the other code. CodeHint gets the
// same code and what, so the hint refers to the code that was sent.
int Restart(const Options& o) {
    const char* what = "restart";
    const CodeInUse code = FirmwareCodesInUse(o).restart;
    protocol::WriteInput in;
    in.station = static_cast<std::uint8_t>(o.address);
    const protocol::WritePlan plan = protocol::PlanWrite(
        protocol::WriteOf("restart"), in, {code.code, protocol::kDefaultCommResetCode});
    auto link = OpenLine(o);
    if (!link)
        return Report(link.failure());
    const ExchangeResult r = (*link)->Exchange(plan.request);
    if (r.status != ExchangeResult::Ok)
        return Report(
            Failure{StatusOf(r), std::string(what) + ": " + r.message + CodeHint(r, code, what)});
    Out(o.json ? std::string("{\"restarted\":true}\n") : std::string("restarted\n"));
    return kDone;
}

// The module's ID at o's line setting and `address`; none when nothing answers there.
std::optional<std::uint16_t> IdAt(const Options& o, int address) {
    std::string error;
    auto link = ModbusLink::Open(o, error);
    if (!link)
        return std::nullopt;
    const protocol::ValueInfo* id = protocol::ValueNamed("id");
    auto words = ReadWords(*link, address, o, {id});
    if (!words)
        return std::nullopt;
    return (*words)[protocol::RegisterOf(*id, o.modelIndex, false).address];
}

std::string Where(const Options& o, int address) {
    return (o.port.rfind("tcp://", 0) == 0
                ? std::string("the gateway")
                : std::to_string(o.baud) + " 8" + static_cast<char>(std::toupper(o.parity[0])) +
                      std::to_string(o.stopBits)) +
           ", address " + std::to_string(address);
}

// Changes the line setting alone; port, timeout and retries are kept, and so is the address, which
// is why callers pass kResetAddress separately.
Options AtDefaults(const Options& o) {
    Options reset = o;
    reset.baud = protocol::kResetBaud;
    reset.parity = "none";
    reset.stopBits = 1;
    return reset;
}

// What one round of the reset found.
struct Round {
    enum Outcome {
        NotEchoed,   // no echo (or a refusal): `echo` says why
        AtDefaults,  // the module answers at the defaults
        OtherModule, // another module answers at the defaults
        Kept,        // echoed, and the module still answers at its old setting
        Neither,     // echoed, and nothing answers at either setting
    } outcome = NotEchoed;
    // Holds the failure to report when the outcome is NotEchoed, including a line that did not
    // open.
    ExchangeResult echo;
    // The ID found at the defaults; set for AtDefaults and OtherModule, empty for the other
    // outcomes.
    std::optional<std::uint16_t> idAfter;
};

// Sends the reset once at o's setting and, when it is echoed, asks who answers where.
Round SendOnce(const Options& o, const Options& sending, const protocol::Request& request,
               std::optional<std::uint16_t> idBefore, const Options& probe) {
    Round round;
    {
        std::string error;
        auto link = ModbusLink::Open(sending, error);
        // A line that does not open is stored as a failed exchange, so that the caller handles it
        // like a missing echo and may try again while waiting.
        if (!link) {
            round.echo.status = ExchangeResult::LineFailed;
            round.echo.message = error;
            return round;
        }
        round.echo = link->Exchange(request);
        if (round.echo.status != ExchangeResult::Ok)
            return round;
    } // the port is free again for the defaults
    // The echo says nothing of whether the module took the reset: ask it, and see that
    // the one answering at the defaults is this module, not another of the line.
    round.idAfter = IdAt(AtDefaults(probe), protocol::kResetAddress);
    // With no earlier ID to compare, whichever module answers at the defaults is accepted.
    // OtherModule therefore implies that idBefore is set, and the message in ResetComm relies on
    // this when it dereferences it.
    if (round.idAfter && (!idBefore || *round.idAfter == *idBefore))
        round.outcome = Round::AtDefaults;
    else if (round.idAfter)
        round.outcome = Round::OtherModule;
    else if (!StopAsked() && IdAt(probe, o.address))
        round.outcome = Round::Kept;
    else
        round.outcome = Round::Neither;
    return round;
}

// Without --wait this makes one round with the user's own timeout and retries for the reset. With
// --wait it makes at least one round and goes on until the module is found at the defaults, the
// time is over or a stop is asked for.
int ResetComm(const Options& o, const ResetCommOptions& r) {
    const CodeInUse code = FirmwareCodesInUse(o).commReset;
    protocol::WriteInput in;
    in.station = static_cast<std::uint8_t>(o.address);
    // The line checks the echo against the request.
    const protocol::WritePlan plan = protocol::PlanWrite(
        protocol::WriteOf("comm-reset"), in, {protocol::kDefaultRestartCode, code.code});
    const bool waiting = r.waitSeconds > 0;
    Options sending = o;
    // The questions around the reset are asked once each, quickly: the module takes the
    // reset only within 2 s of its power-up.
    Options probe = o;
    probe.retries = 0;
    if (waiting) {
        sending.retries = 0;
        // Caps the wait for an answer so that a silent module does not hold up the rounds: a
        // timeout of 500 ms becomes 100, one of 60 stays 60.
        sending.timeoutMs = std::min(o.timeoutMs, 100);
        probe.timeoutMs = std::min(o.timeoutMs, 100);
    }
    const auto start = Clock::now();
    const auto until = start + std::chrono::milliseconds(std::llround(r.waitSeconds * 1000));
    // The countdown is drawn only when stderr is a terminal, so a redirected log gets no control
    // sequences.
    const bool bar = waiting && ::isatty(2) != 0;
    // Which module is reset, so that another one at the defaults is not taken for it.
    std::optional<std::uint16_t> idBefore = IdAt(probe, o.address);
    // Overwritten by each round, so the report after the loop describes the last one.
    Round round;
    for (long long k = 1;; ++k) {
        if (StopAsked())
            return kStopped;
        // A module that is still without power cannot tell its ID, so later rounds ask again until
        // one is known. The first round skips this because the question was asked just above.
        if (!idBefore && waiting && k > 1)
            idBefore = IdAt(probe, o.address);
        round = SendOnce(o, sending, plan.request, idBefore, probe);
        // Tested before the stop, so a reset that is already confirmed is reported as done even if
        // a stop came in meanwhile.
        if (round.outcome == Round::AtDefaults)
            break;
        // A stop during SendOnce skips its second question and yields Neither; returning here
        // keeps that from being reported as a silent module.
        if (StopAsked())
            return kStopped;
        const auto now = Clock::now();
        if (!waiting || now >= until)
            break;
        if (bar) {
            const auto left = std::chrono::duration_cast<std::chrono::seconds>(until - now).count();
            ErrorPrintf("\rtm60ctl: power the module up now; sending the reset every 100 ms, "
                        "%lld s left \033[K",
                        static_cast<long long>(left));
        }
        // Due times count from the start, not from the end of a round, so delays do not add up. If
        // round 1 takes 30 ms, about 70 ms are slept; if it takes 250 ms, the next round starts at
        // once.
        const auto next = start + std::chrono::milliseconds(100 * k);
        if (next > Clock::now() &&
            !SleepUnlessStopped(
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() +
                1))
            return kStopped;
    }
    // Wipes the countdown so that the result starts on an empty line.
    if (bar)
        ErrorText("\r\033[K");
    const Options reset = AtDefaults(o);
    const std::string within =
        waiting ? " within " + std::to_string(std::llround(r.waitSeconds)) + " s" : "";
    switch (round.outcome) {
    case Round::AtDefaults:
        if (o.json)
            Out(nlohmann::ordered_json{{"reset", true},
                                       {"baud", protocol::kResetBaud},
                                       {"parity", "none"},
                                       {"stop-bits", "1"},
                                       {"address", protocol::kResetAddress},
                                       {"id", *round.idAfter}}
                    .dump() +
                "\n");
        else
            Out("reset: the module is at " + std::to_string(protocol::kResetBaud) +
                " 8N1, address " + std::to_string(protocol::kResetAddress) + " (ID " +
                std::to_string(*round.idAfter) + ")\n");
        return kDone;
    case Round::NotEchoed:
        return Report(
            Failure{StatusOf(round.echo),
                    "communication reset: " + round.echo.message +
                        (waiting ? "; no echo" + within
                                 : " (the reset works only within 2 s of the module's power-up)") +
                        CodeHint(round.echo, code, "communication reset")});
    case Round::OtherModule:
        return Report(Failure{
            kMismatch,
            "at " + Where(reset, protocol::kResetAddress) + " answers another module (ID " +
                std::to_string(*round.idAfter) + "), not this one (ID " +
                std::to_string(*idBefore) + ")" +
                (waiting ? "; this one did not take the reset" + within
                         : ": this one did not take the reset; send reset-comm within 2 s of "
                           "power-up, or use --wait")});
    case Round::Kept:
        return Report(Failure{
            kMismatch,
            waiting ? "the module kept its settings through the " +
                          std::to_string(std::llround(r.waitSeconds)) +
                          " s of --wait: power it up during the wait"
                    : "the module kept its settings: send reset-comm within 2 s of power-up, "
                      "or use --wait"});
    case Round::Neither:
        break;
    }
    // Reached for Neither: the reset was echoed, but no ID came back from either setting.
    return Report(Failure{kNoAnswer, "after the reset the module answers neither at " +
                                         Where(reset, protocol::kResetAddress) + " nor at " +
                                         Where(o, o.address)});
}

} // namespace

// Restart takes no options of its own, so the function itself is stored and no shared state is
// needed.
void AddRestart(CLI::App& app, Command& chosen) {
    app.add_subcommand("restart", "restart the module")->callback([&chosen] {
        chosen.run = Restart;
    });
}

void AddResetComm(CLI::App& app, Command& chosen) {
    // Kept alive by the closures, since parsing writes waitSeconds later. Left at 0, it means a
    // single attempt.
    auto r = std::make_shared<ResetCommOptions>();
    auto* sub = app.add_subcommand(
        "reset-comm", "communication reset: 9600 8N1, address 1 (within 2 s of power-up)");
    sub->add_option("--wait", r->waitSeconds,
                    "send the reset every 100 ms for up to this many seconds, while the "
                    "module is powered up")
        ->check(Seconds(0.1, 3600.0, true));
    sub->callback(
        [r, &chosen] { chosen.run = [r](const Options& o) { return ResetComm(o, *r); }; });
}

} // namespace cli
