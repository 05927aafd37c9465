/*
 * Sends planned writes one at a time and reads each back before the next goes out, so a failure
 * leaves a known count of values written. The station address is moved to the end, and the station
 * used for reading back follows it once it has changed. Rows, notes and status gather in one
 * WriteOutcome, which early returns carry out too, so FinishWrite can show what was achieved
 * before a failure.
 */
#include "cli/write_verify.h"

#include "cli/exit_status.h"
#include "cli/value_table.h"
#include "link/modbus_link.h"
#include "link/stop_signal.h"
#include "protocol/values.h"

#include <algorithm>
#include <map>
#include <optional>

namespace cli {

namespace {

using protocol::ValueInfo;

constexpr protocol::ValueId kAddress = protocol::Id("address");

// Compares pointers, not names: it holds only for a ValueInfo that points into the protocol table
// itself.
bool IsAddress(const ValueInfo* v) {
    return v == &protocol::Row(kAddress);
}

// Whether a module answers at `address` on o's line.
bool AddressTaken(const Options& o, int address) {
    std::string error;
    auto link = ModbusLink::Open(o, error);
    if (!link)
        return false; // the write reports the port
    // Anything but silence counts as taken: a reply that cannot be used still shows that something
    // answers there.
    const auto words = ReadWords(*link, address, o, {protocol::ValueNamed("address")});
    return words || words.failure().status != kNoAnswer;
}

// The address register as the module at `station` reads it; none when nothing answers.
std::optional<std::uint16_t> AddressAt(ModbusLink& link, int station, const Options& o) {
    const ValueInfo* address = &protocol::Row(kAddress);
    auto words = ReadWords(link, station, o, {address});
    if (!words)
        return std::nullopt;
    return (*words)[protocol::RegisterOf(*address, o.modelIndex, false).address];
}

} // namespace

Status AddressFree(const Options& o, const std::vector<PlannedWrite>& writes, bool force) {
    // Writing the address the module already has is no clash, as the module itself would answer.
    // With force the test stops before the line is opened.
    for (const PlannedWrite& w : writes)
        if (IsAddress(w.value) && w.write.word != o.address && !force &&
            AddressTaken(o, w.write.word))
            return Failure{kUsage, "address " + std::to_string(w.write.word) +
                                       " is taken on this line (--force writes it all the "
                                       "same); nothing was written"};
    return {};
}

WriteOutcome WriteAndVerify(const Options& o, std::vector<PlannedWrite> writes) {
    // The request frames were encoded for the old station. Were the address changed from 1 to 5
    // first, a later frame would still go to station 1. The stable form keeps the other values in
    // the order given.
    std::stable_partition(writes.begin(), writes.end(),
                          [](const PlannedWrite& w) { return !IsAddress(w.value); });
    WriteOutcome out;
    auto opened = OpenLine(o);
    if (!opened) {
        out.status = opened.failure();
        return out;
    }
    ModbusLink& link = **opened;
    // Returns a copy of the outcome so far, so rows and notes already gathered go out with the
    // failure.
    const auto fail = [&out](int status, std::string message) {
        out.status = Failure{status, std::move(message)};
        return out;
    };
    int station = o.address;
    bool atRestart = false;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const PlannedWrite& w = writes[i];
        if (StopAsked())
            return fail(kStopped, "stopped; " + WrittenSoFar(writes, i));
        const ExchangeResult r = link.Exchange(w.write.request);
        // Only a missing or bad answer leaves the address in doubt; other failures, and a stop, go
        // to the general branch below.
        if (r.status != ExchangeResult::Ok && IsAddress(w.value) && !StopAsked() &&
            (r.status == ExchangeResult::BadAnswer || r.status == ExchangeResult::NoAnswer)) {
            // The module may have taken the address though its echo was lost or garbled:
            // it is asked at the new address before anything is reported.
            if (AddressAt(link, w.write.word, o) == w.write.word) {
                out.notes += "address: " + r.message + "; the module answers at address " +
                             std::to_string(w.write.word) + ", as written\n";
            } else {
                // The old address is asked only to word the message: the write has failed either
                // way.
                const bool stayed = AddressAt(link, station, o).has_value();
                return fail(
                    StatusOf(r),
                    "address: " + r.message +
                        (stayed ? "; the module still answers at address " + std::to_string(station)
                                : "; the module answers neither at address " +
                                      std::to_string(station) + " nor at " +
                                      std::to_string(w.write.word)) +
                        (i > 0 ? "; " + WrittenSoFar(writes, i) : std::string()));
            }
        } else if (r.status != ExchangeResult::Ok) {
            // The frame went out; whether the module took it is unknown.
            if (StopAsked())
                return fail(kStopped, "stopped; " + WrittenSoFar(writes, i) + " (" + w.value->name +
                                          " was sent, its answer not awaited)");
            return fail(StatusOf(r),
                        std::string(w.value->name) + ": " + r.message +
                            (writes.size() > 1 ? "; " + WrittenSoFar(writes, i) : std::string()));
        }
        // Moved before the read-back, which must already go to the new address.
        if (IsAddress(w.value))
            station = w.write.word;
        else if (w.value->lineSetting)
            atRestart = true;
        auto words = ReadWords(link, station, o, {w.value});
        if (!words) {
            Failure failure = words.failure();
            if (StopAsked()) {
                failure.status = kStopped;
                // The write itself was acknowledged, or confirmed at the new address, so this
                // value counts as written: i + 1, not i.
                failure.message += (failure.message.empty() ? "" : "\n") +
                                   std::string("stopped; ") + WrittenSoFar(writes, i + 1);
            }
            out.status = failure;
            return out;
        }
        const std::uint16_t back = (*words)[w.write.address];
        // The row is added before the comparison, so a mismatch also shows the value the module
        // really holds.
        out.rows.emplace_back(w.value, DecodeWord(*w.value, back, o));
        // Raw register words are compared, so rounding in the displayed text cannot hide or invent
        // a difference.
        if (back != w.write.word)
            return fail(kMismatch, std::string(w.value->name) + " reads back as " +
                                       out.rows.back().second.text +
                                       " after the write: the module did not take it");
    }
    if (atRestart)
        out.notes += "the baud rate, parity and stop bits take effect at the module's next "
                     "restart (tm60ctl restart)\n";
    return out;
}

// At the command's edge: the values read back, the notes, the failure.
int FinishWrite(const Options& o, const WriteOutcome& w) {
    // A failure before the first read-back prints no table; one after it still shows the rows
    // gathered.
    if (w.status || !w.rows.empty())
        PrintValues(o, w.rows);
    // The notes go out under kDone and that result is dropped; the exit status comes from w.status
    // alone.
    Report(Failure{kDone, w.notes});
    return Report(w.status);
}

} // namespace cli
