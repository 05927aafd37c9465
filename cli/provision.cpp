/*
 * Sets up modules one after another from a golden backup. Provision checks the pool and the whole
 * backup before the log and the port are opened, then Station::Run finds a module by its ID,
 * passes it to Handle and logs the outcome before it looks again. Setup writes the settings and a
 * free address to a module new to the log; Verify compares a known one and writes nothing. Used
 * addresses and known IDs are rebuilt from earlier log rows, so a run can go on where another
 * ended. The failure flags set along the way end Run's loop and choose its exit status.
 */
#include "cli/provision.h"

#include "cli/backup.h"
#include "cli/exit_status.h"
#include "cli/firmware_codes_in_use.h"
#include "cli/option_checks.h"
#include "cli/output.h"
#include "cli/planned_write.h"
#include "cli/provision_log.h"
#include "cli/time_text.h"
#include "cli/value_io.h"
#include "link/modbus_link.h"
#include "link/stop_signal.h"
#include "protocol/values.h"
#include "protocol/writes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <unistd.h>

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;
using protocol::ValueInfo;

// CLI11 fills these while parsing, and Station keeps a reference to them, so they must outlive the
// run.
struct ProvisionOptions {
    std::vector<std::string> golden; // the golden module's backup: one, as --help shows it
    std::string pool;                // --addresses: "10-99"
    std::string log;                 // the traceability log, - for stdout
    bool append = false;             // go on with the log
    bool bus = false;                // modules join a live bus at address 1, not a jig
    bool restartAfterSetup = false;
    long long count = 0; // 0: until the pool is used up
    std::string station; // empty: the host's name
};

// Modules are looked for a few times a second.
constexpr long long kPollMs = 250;
// Looks in a row that get a garbled answer or an exception before it is said.
constexpr int kOddLooks = 8;
// After a restart, how long the module may take before it answers again.
constexpr long long kBackAfterRestartMs = 10000;
// The answer time of the module on top of the line time, as the scan takes it.
constexpr double kAnswerMs = 20;
// A floor for ShortTimeoutMs: at high rates the computed time would leave little room for delays
// on the host's side.
constexpr int kMinTimeoutMs = 50;

// The reference is to the entry in the protocol's table, so comparing a value's address with it
// tells whether a setting is the station address.
const ValueInfo& AddressValue() {
    return *protocol::ValueNamed("address");
}
const ValueInfo& IdValue() {
    return *protocol::ValueNamed("id");
}

struct Setting {
    const ValueInfo* value;
    std::string text; // as the backup has it
};

// The golden module's backup, checked whole against the model.
struct Golden {
    // ReadGolden has encoded each of these once without error, and Plan relies on that.
    std::vector<Setting> settings; // in file order, the address left out
    // Kept as DecodeWord shows them, for the log and for reopening the line after a restart. Empty
    // when the backup has no such setting; the module is then expected to keep the line setting in
    // use.
    std::string baud, parity, stopBits;
};

// Reads and checks the backup in full, so that a bad line is found before a module is touched. It
// also changes `o`: the model becomes the backup's and `fine` is switched off, and everything
// after it works with those options.
Result<Golden> ReadGolden(Options& o, const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Failure{kUsage, "cannot read " + file};
    std::ostringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    std::string error;
    const auto backup = ParseBackup(text, error);
    if (!backup)
        return Failure{kUsage, file + ": " + error + "; nothing was sent"};
    if (backup->modelIndex < 0)
        return Failure{
            kUsage, file +
                        ": the backup names no model; a golden module's backup needs one (tm60ctl "
                        "-m M backup)"};
    // With -m given, the model must match the backup's; without it, modelIndex is negative and the
    // backup decides.
    if (o.modelIndex >= 0 && o.modelIndex != backup->modelIndex)
        return Failure{kUsage, file + ": the backup is of a " + ModelName(backup->modelIndex) +
                                   ", not a " + ModelName(o.modelIndex) + "; nothing was sent"};
    o.modelIndex = backup->modelIndex;
    o.fine = false;
    Golden g;
    for (const auto& [name, value] : backup->settings) {
        const ValueInfo* v = protocol::ValueNamed(name);
        const std::string line = "line " + std::to_string(LineOfKey(text, name)) + ": ";
        if (const std::string fault = CheckModel(o, *v); !fault.empty())
            return Failure{kUsage, file + ": " + line + fault + "; nothing was sent"};
        // A trial encoding: station 1 is a placeholder, since the real one isn't known yet. A
        // value that doesn't encode for this model is refused here with its line number.
        const auto w = protocol::EncodeValue(*v, value, 1, o.modelIndex, error);
        if (!w)
            return Failure{kUsage, file + ": " + line + error + "; nothing was sent"};
        const std::string shown = DecodeWord(*v, w->word, o).text;
        if (name == "baud")
            g.baud = shown;
        else if (name == "parity")
            g.parity = shown;
        else if (name == "stop-bits")
            g.stopBits = shown;
        // The backup's own address is checked like the rest but not kept, because Plan adds an
        // address from the pool instead.
        if (v != &AddressValue())
            g.settings.push_back({v, value});
    }
    return g;
}

// "10-12, 14".
std::string Ranges(std::vector<int> numbers) {
    // Sorting brings neighbours together: 14, 10, 12, 11 becomes 10, 11, 12, 14. The first pass
    // stretches j from 10 to 12 and writes "10-12"; the next starts at 14 and adds ", 14".
    std::sort(numbers.begin(), numbers.end());
    std::string text;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        text += (text.empty() ? "" : ", ") + std::to_string(numbers[i]) +
                (j > i ? "-" + std::to_string(numbers[j]) : "");
        i = j + 1;
    }
    return text.empty() ? "none" : text;
}

std::string Seconds(Clock::duration d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", std::chrono::duration<double>(d).count());
    return buf;
}

std::string HostName() {
#ifdef _WIN32
    const char* name = std::getenv("COMPUTERNAME");
    return name ? name : "";
#else
    char name[256] = {};
    // A name that is too long may be cut without a terminator. The last byte is kept out of the
    // call, so the zero put there at the start still ends the string.
    if (::gethostname(name, sizeof name - 1) != 0)
        return "";
    return name;
#endif
}

// "8N1".
std::string Frame(const Options& o) {
    // The first letter of the parity name gives the middle sign, "even" becoming E, so parity must
    // not be empty.
    return std::string("8") + static_cast<char>(std::toupper(o.parity[0])) +
           std::to_string(o.stopBits);
}

// A module as the look at the find address saw it.
struct Found {
    // The key by which Handle recognises a module in known_, and RestartAndVerify makes sure that
    // the same module has come back.
    std::uint16_t id = 0;
    int station = 0; // where it answers
    // Start of the time shown at the end of the module's line.
    Clock::time_point at;
};

// How a module ended: its log row is filled in by then.
struct Outcome {
    LogRow row;
    std::string line; // what is said of it
    bool ok = false;
};

// One run over one line. It keeps references to the options and the log, which must outlive it,
// and its own copies of the rest. At most one link is open at a time, because both links would
// want the same port.
class Station {
public:
    Station(Options o, const ProvisionOptions& p, Golden golden, std::vector<int> pool,
            ProvisionLog& log)
        : o_(std::move(o)), p_(p), golden_(std::move(golden)), pool_(std::move(pool)), log_(log),
          findAddress_(p_.bus ? protocol::kResetAddress : 0),
          sayOnStderr_(o_.json || p_.log == "-") {
        // Replays the earlier rows through the same function that notes new ones, so a continued
        // run and a single long one reach the same state.
        for (const LogRow& r : log_.earlier())
            Remember(r);
    }

    int Run() {
        // Checked before the port is opened, so a pool that is used up is reported as a usage
        // error even with no adapter connected.
        if (!NextFree())
            return Report(Failure{kUsage, "every address of the pool " + p_.pool +
                                              " has been given (see the log); nothing was sent"});
        if (!OpenAt(o_))
            return kNoAnswer;
        Say("tm60ctl: looking for " +
                std::string(p_.bus ? "a new module at address 1" : "a module at address 0") +
                " on " + link_->where() + "; Ctrl-C ends the run\n",
            true);
        int last = -1; // the ID of the module done last, until it has gone
        long long handled = 0;
        while (!StopPending() && !lineFailed_ && !stopped_ && !outputFailed_) {
            // Counts each module that was found, whether it was set up, failed or was already
            // known. A count of 0 sets no limit.
            if (p_.count > 0 && handled >= p_.count)
                break;
            if (!NextFree()) {
                Say("tm60ctl: every address of the pool " + p_.pool + " has been given\n", true);
                break;
            }
            Found found;
            if (!Find(last, found))
                break;
            // Found, its ID read: nothing is written once a stop has come.
            if (StopPending())
                break;
            // Noted before the module is handled, so that one that fails is not picked up again at
            // once; Find waits until it has gone or another ID answers.
            last = found.id;
            ++handled;
            if (o_.verbose)
                std::fprintf(stderr, "%10.3f found ID %u at address %d\n", MonitorMs(), found.id,
                             found.station);
            // Covers the module from its first write to its log row, and is released at the end of
            // each pass.
            StopHold hold;
            Outcome out = Handle(found);
            out.row.time = IsoTimestamp(std::chrono::system_clock::now());
            out.row.station = stationName_;
            // The row goes to the log before anything else is told of it. If that fails the run
            // ends, since another module could otherwise be given an address that the log doesn't
            // show.
            if (!log_.Append(out.row)) {
                outputFailed_ = true;
                break;
            }
            // Makes the row count for the rest of this run just as it would for a later one.
            Remember(out.row);
            if (o_.verbose)
                std::fprintf(stderr, "%10.3f logged ID %u: %s\n", MonitorMs(), found.id,
                             out.row.result.c_str());
            if (o_.json && !Out(JsonOf(out.row) + "\n"))
                outputFailed_ = true;
            // Worked out after Remember, so that NextFree already knows about this module's
            // address. It mirrors the loop's own conditions, so that the operator isn't asked for
            // a module that nobody will look for.
            const bool more = !stopped_ && !lineFailed_ && !StopPending() && NextFree() &&
                              (p_.count == 0 || handled < p_.count);
            Say(out.line + " (" + Seconds(Clock::now() - found.at) + ")" +
                    (more ? (p_.bus ? "; add the next module" : "; connect the next module") : "") +
                    "\n",
                false);
            FlushOut();
        }
        // Closes the port before the summary. It may be closed already when the line failed.
        link_.reset();
        Summary();
        // The order ranks the causes: lost output comes first, then a stop that cut a module
        // short, then a failed line, then failed modules. A stop between modules sets none of
        // these flags, so the counts decide the status.
        if (!log_.Close() || outputFailed_)
            return kOutputFailed;
        if (stopped_)
            return kStopped;
        if (lineFailed_)
            return kNoAnswer;
        return failed_ > 0 ? kMismatch : kDone;
    }

    void SetStationName(std::string name) { stationName_ = std::move(name); }

private:
    // What a row of the log tells: an address given or found taken, an ID that got one.
    void Remember(const LogRow& r) {
        // Both numbers come as text from the log. An address that doesn't start with a digit
        // sequence marks nothing as used.
        char* end = nullptr;
        // A failed setup uses up its address too, since the module may have taken it before the
        // failure. "verified" rows add nothing, because they repeat an address that an earlier row
        // gave.
        const long address = std::strtol(r.address.c_str(), &end, 10);
        if (end != r.address.c_str() &&
            (r.result == "ok" || r.result == "failed" || r.result == "taken"))
            used_.insert(static_cast<int>(address));
        // Kept before the second strtol moves `end` on to the ID's text.
        const bool given = end != r.address.c_str();
        const long id = std::strtol(r.id.c_str(), &end, 10);
        // A "taken" row has an address but no ID, so it blocks the address without making a module
        // known. emplace keeps the first row for an ID; later rows don't replace it.
        if (given && end != r.id.c_str() && *end == '\0' &&
            (r.result == "ok" || r.result == "failed"))
            known_.emplace(static_cast<std::uint16_t>(id), r);
    }

    // Human lines go to stdout, unless it carries the log or JSON.
    void Say(const std::string& text, bool note) {
        // Notes about the run go to stderr in any case, so that piped stdout holds results. The
        // lines about modules join them there when stdout already carries CSV or JSON.
        if (note || sayOnStderr_)
            std::fputs(text.c_str(), stderr);
        else if (!Out(text))
            outputFailed_ = true;
    }

    bool OpenAt(const Options& at) {
        // The old link has to let go of the port before it is opened again. When the open fails
        // link_ stays null, and lineFailed_ keeps the loop from using it.
        link_.reset();
        std::string error;
        link_ = ModbusLink::Open(at, error);
        if (!link_) {
            Error(error);
            lineFailed_ = true;
            return false;
        }
        return true;
    }

    // The answer time-out a module answers within at o's rate; --timeout when given.
    int ShortTimeoutMs() const {
        if (o_.timeoutGiven)
            return o_.timeoutMs;
        // Bits per character: a start bit, eight data bits, a parity bit if there is one, and the
        // stop bits. 8N1 gives 10 and 8E1 gives 11.
        const int bits = 1 + 8 + (o_.parity == "none" ? 0 : 1) + o_.stopBits;
        // At 2400 baud 8N1, 24.5 characters of 10 bits take about 102 ms, and with 20 ms for the
        // answer the result is 122. At 9600 the sum is about 46 ms, so the floor of 50 applies.
        const double ms = (8 + 13 + 3.5) * bits * 1000.0 / o_.baud + kAnswerMs;
        return std::max(kMinTimeoutMs, static_cast<int>(std::lround(ms)));
    }

    // Gives the first unused address in pool order, which is the lowest because Provision has
    // sorted the pool. It reserves nothing: Handle and Taken do that through used_.
    std::optional<int> NextFree() const {
        for (int a : pool_)
            if (!used_.count(a))
                return a;
        return std::nullopt;
    }

    std::uint16_t Reg(const ValueInfo& v) const {
        return protocol::RegisterOf(v, o_.modelIndex, false).address;
    }

    // Polls the find address until a module other than `last` (an ID, or -1) answers there; false
    // on a stop or a failed line. A module that stays after it was done is waited out.
    bool Find(int& last, Found& found) {
        // Empty looks are the normal case here, so they are kept short and without retries. Handle
        // sets the full time-out again before it works on the module.
        link_->SetAnswerTime(ShortTimeoutMs(), 0);
        int odd = 0; // looks in a row answered by something that is no module's ID
        for (;;) {
            const auto start = Clock::now();
            const ExchangeResult r = link_->Exchange(
                protocol::ReadRequest(static_cast<std::uint8_t>(findAddress_), Reg(IdValue()), 1));
            if (r.status == ExchangeResult::Stopped)
                return false;
            if (r.status == ExchangeResult::LineFailed) {
                Error(r.message);
                lineFailed_ = true;
                return false;
            }
            if (r.status == ExchangeResult::Ok && r.words.size() == 1) {
                // The module done last may still be connected. It is passed over until a look gets
                // no answer, or another ID shows up in its place.
                if (last != r.words[0]) {
                    found.id = r.words[0];
                    // At address 0 the answer tells which station sent it, and that is where the
                    // module is addressed from then on.
                    found.station = findAddress_ == 0 ? r.station : findAddress_;
                    found.at = Clock::now();
                    return true;
                }
            } else if (r.status == ExchangeResult::NoAnswer) {
                // With the last ID forgotten, the same module can be connected again and is then
                // handled as one the log knows.
                last = -1; // gone
                odd = 0;
            } else if (++odd == kOddLooks) {
                // Garbled answers at address 0 are often two modules on a jig.
                Say("tm60ctl: " + r.message +
                        (findAddress_ == 0 ? "; is more than one module on "
                                             "the jig? still looking\n"
                                           : "; still looking\n"),
                    true);
            }
            const long long spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            // The time spent on the exchange is taken off the pause: after a look of 50 ms it
            // sleeps 200. A look longer than 250 ms is followed by the next at once.
            if (!SleepUnlessStopped(std::max(0LL, kPollMs - spent)))
                return false;
        }
    }

    // Fills in a failed row but doesn't count it; the callers raise failed_. `r` is passed when an
    // exchange was the cause, so that a lost line or a stop also ends the run, while a mere
    // mismatch lets the next module come.
    void Fail(Outcome& out, const std::string& why, const ExchangeResult* r = nullptr) {
        out.row.result = "failed";
        out.row.detail = why;
        out.ok = false;
        if (r && r->status == ExchangeResult::LineFailed)
            lineFailed_ = true;
        if (r && r->status == ExchangeResult::Stopped) {
            stopped_ = true;
            out.row.detail = "stopped by a second Ctrl-C; " + why;
        }
    }

    Outcome Handle(const Found& f) {
        Outcome out;
        out.row.id = std::to_string(f.id);
        out.row.model = ModelLetter(o_.modelIndex);
        out.row.baud = golden_.baud;
        out.row.parity = golden_.parity;
        out.row.stopBits = golden_.stopBits;
        // Find left the short time-out without retries on the link.
        link_->SetAnswerTime(o_.timeoutMs, o_.retries);
        const std::string who = "ID " + std::to_string(f.id);
        // A known ID never gets a second address and nothing is written to it, even when its
        // earlier setup failed. It is compared with the golden settings and its logged address
        // instead.
        if (const auto k = known_.find(f.id); k != known_.end()) {
            Verify(f, k->second, out);
            ++known_count_;
            return out;
        }
        // In a jig the answer to address 0 names the module's address; its register agrees.
        if (findAddress_ == 0) {
            auto words = ReadWords(*link_, f.station, o_, {&AddressValue()});
            // The two must agree because every write from here on goes to f.station. If they
            // don't, the module fails before anything is written, and its row has no address, so
            // it isn't known afterwards and can be tried again.
            if (!words || (*words)[Reg(AddressValue())] != f.station) {
                const std::string why =
                    !words ? "its address register does not read: " + words.failure().message
                           : "it answers as station " + std::to_string(f.station) +
                                 " but its address register reads " +
                                 std::to_string((*words)[Reg(AddressValue())]);
                ExchangeResult r;
                r.status = !words && words.failure().gone ? ExchangeResult::LineFailed
                                                          : ExchangeResult::Ok;
                Fail(out, why, &r);
                ++failed_;
                out.line = who + ": failed: " + why;
                return out;
            }
        }
        std::optional<int> address;
        // Taken puts an occupied address into used_, so each pass gets the next one. The flags are
        // tested too, because Taken also returns true when the line fails or a stop comes.
        while ((address = NextFree()) && !lineFailed_ && !stopped_) {
            if (!Taken(*address, f))
                break;
        }
        if (!address || lineFailed_ || stopped_) {
            out.row.result = "failed";
            out.row.detail = !address   ? "no address of the pool is left; nothing was written"
                             : stopped_ ? "stopped by a second Ctrl-C; nothing was written"
                                        : "nothing was written";
            out.line = who + ": " + out.row.detail;
            ++failed_;
            return out;
        }
        // Reserved before the first write and not released on failure, as the module may already
        // answer there. A gap in the pool costs less than two modules at one address.
        used_.insert(*address);
        given_.push_back(*address);
        out.row.address = std::to_string(*address);
        Setup(f, *address, out);
        out.line = who + " -> address " + out.row.address + ": " +
                   (out.ok ? std::string("ok") : "failed: " + out.row.detail);
        if (out.ok)
            ++ok_;
        else
            ++failed_;
        return out;
    }

    // Whether another module answers at `address`; a taken one is logged and skipped.
    // On a jig the clean answer to address 0 has shown that no other module hears this
    // line setting, so one look will do; a bus is asked as often as --retries says.
    bool Taken(int address, const Found& f) {
        // The module may already have the address it is about to get, and its own answer would
        // make it look taken.
        if (address == f.station)
            return false;
        link_->SetAnswerTime(ShortTimeoutMs(), p_.bus ? o_.retries : 0);
        const ExchangeResult r = link_->Exchange(
            protocol::ReadRequest(static_cast<std::uint8_t>(address), Reg(IdValue()), 1));
        // Set back at once, since Setup uses the same link next.
        link_->SetAnswerTime(o_.timeoutMs, o_.retries);
        if (r.status == ExchangeResult::NoAnswer)
            return false;
        if (r.status == ExchangeResult::LineFailed || r.status == ExchangeResult::Stopped) {
            if (r.status == ExchangeResult::LineFailed) {
                Error(r.message);
                lineFailed_ = true;
            } else {
                stopped_ = true;
            }
            // No verdict on the address: the flag just set ends the loop in Handle before another
            // one is tried.
            return true;
        }
        // The same ID at the other address is the module itself, so the address is free for it.
        if (r.status == ExchangeResult::Ok && r.words.size() == 1 && r.words[0] == f.id)
            return false;
        // An answer with an exception or garbled bytes also counts as taken, because something is
        // there. The row leaves the ID empty, so a continued run skips the address without taking
        // the answering module for one it has set up.
        LogRow row;
        row.time = IsoTimestamp(std::chrono::system_clock::now());
        row.station = stationName_;
        row.model = ModelLetter(o_.modelIndex);
        row.address = std::to_string(address);
        row.result = "taken";
        row.detail = r.status == ExchangeResult::Ok && r.words.size() == 1
                         ? "module ID " + std::to_string(r.words[0]) + " answers there"
                         : "something answers there: " + r.message;
        used_.insert(address);
        if (!log_.Append(row)) {
            outputFailed_ = true;
            // Without its log row the skipped address would be lost to later runs, so the run ends
            // before a module is written to.
            stopped_ = true;
            return true;
        }
        if (o_.json && !Out(JsonOf(row) + "\n"))
            outputFailed_ = true;
        Say("address " + row.address + " is taken (" + row.detail + "); skipped\n", false);
        return true;
    }

    // Puts the golden settings in file order and the address at the end, so that the settings go
    // to one station throughout and only the last write moves the module. Setup sends these
    // requests; Compare uses just their registers and words.
    std::vector<PlannedWrite> Plan(int station, int address) const {
        std::vector<PlannedWrite> writes;
        std::string error;
        // The optionals are read unchecked: ReadGolden has encoded the same texts for the same
        // model.
        for (const Setting& s : golden_.settings)
            writes.push_back(
                {s.value, *protocol::EncodeValue(*s.value, s.text, station, o_.modelIndex, error)});
        writes.push_back(
            {&AddressValue(), *protocol::EncodeValue(AddressValue(), std::to_string(address),
                                                     station, o_.modelIndex, error)});
        return writes;
    }

    // The golden settings compared with what the module at `station` of `link` holds;
    // empty when they all agree, else what differs, or why they could not be read.
    std::string Compare(ModbusLink& link, int station, int address, ExchangeResult& failure) {
        const std::vector<PlannedWrite> writes = Plan(station, address);
        std::vector<const ValueInfo*> values;
        for (const PlannedWrite& w : writes)
            values.push_back(w.value);
        auto read = ReadWords(link, station, o_, values);
        if (!read) {
            const ReadFailure& f = read.failure();
            failure.status = f.status == kStopped ? ExchangeResult::Stopped
                             : f.gone             ? ExchangeResult::LineFailed
                                                  : ExchangeResult::NoAnswer;
            return f.status == kStopped ? std::string("its settings were not read") : f.message;
        }
        Words& words = *read;
        std::string differs;
        for (const PlannedWrite& w : writes) {
            const std::uint16_t have = words[w.write.address];
            // Compares the raw words, so the wording of a value doesn't matter. A difference
            // reads, for example, "baud 9600 (golden 19200)".
            if (have == w.write.word)
                continue;
            differs += std::string(differs.empty() ? "" : ", ") + w.value->name + " " +
                       DecodeWord(*w.value, have, o_).text + " (golden " +
                       DecodeWord(*w.value, w.write.word, o_).text + ")";
        }
        return differs.empty() ? "" : "differs: " + differs;
    }

    void Verify(const Found& f, const LogRow& given, Outcome& out) {
        out.row.address = given.address;
        // Remember has already made sure that the text starts with a number.
        const int address = std::atoi(given.address.c_str());
        ExchangeResult failure;
        failure.status = ExchangeResult::Ok;
        // Read where the module answers now, but planned with the logged address, so a module
        // whose address was changed since shows up as differing in it.
        const std::string differs = Compare(*link_, f.station, address, failure);
        // The first 16 characters of an ISO time run down to the minutes; the T between date and
        // time becomes a blank for reading.
        std::string when = given.time.substr(0, 16);
        if (when.size() > 10 && when[10] == 'T')
            when[10] = ' ';
        out.line =
            "ID " + out.row.id + " was given address " + given.address + " on " + when + "; ";
        if (differs.empty()) {
            out.row.result = "verified";
            out.row.detail = "given on " + given.time;
            out.ok = true;
            out.line += "verified";
            ++verified_;
            return;
        }
        Fail(out, differs, &failure);
        ++failed_;
        out.line += "failed: " + out.row.detail;
    }

    // Writes the golden settings with the new address, each read back; the address last,
    // read back at the new address. With --restart the module is then looked for at its
    // new address and line settings and verified there.
    void Setup(const Found& f, int address, Outcome& out) {
        // Each entry is written and read back before the next is sent, so a failure leaves a known
        // boundary. WrittenSoFar gets i while the write at hand is unconfirmed, and i + 1 once it
        // was acknowledged.
        const std::vector<PlannedWrite> writes = Plan(f.station, address);
        int station = f.station;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const PlannedWrite& w = writes[i];
            const bool isAddress = w.value == &AddressValue();
            ExchangeResult r = link_->Exchange(w.write.request);
            if (r.status != ExchangeResult::Ok && isAddress &&
                (r.status == ExchangeResult::BadAnswer || r.status == ExchangeResult::NoAnswer)) {
                // Its echo lost or garbled, the address may have been taken all the same.
                auto words = ReadWords(*link_, address, o_, {w.value});
                if (words && (*words)[w.write.address] == address)
                    r.status = ExchangeResult::Ok;
            }
            if (r.status == ExchangeResult::Stopped) {
                // The frame went out; whether the module took it is unknown.
                Fail(out,
                     WrittenSoFar(writes, i) + " (" + w.value->name +
                         " was sent, its answer not awaited)",
                     &r);
                return;
            }
            if (r.status != ExchangeResult::Ok) {
                Fail(out,
                     std::string(w.value->name) + ": " + r.message + "; " + WrittenSoFar(writes, i),
                     &r);
                return;
            }
            // The module answers at the new address as soon as the write is done, so its read-back
            // has to go there.
            if (isAddress)
                station = address;
            auto words = ReadWords(*link_, station, o_, {w.value});
            if (!words) {
                const ReadFailure& failure = words.failure();
                const bool stopped = failure.status == kStopped;
                ExchangeResult read;
                read.status = stopped        ? ExchangeResult::Stopped
                              : failure.gone ? ExchangeResult::LineFailed
                                             : ExchangeResult::NoAnswer;
                Fail(out,
                     stopped ? WrittenSoFar(writes, i + 1)
                             : std::string(w.value->name) + " was not read back: " +
                                   failure.message + "; " + WrittenSoFar(writes, i + 1),
                     &read);
                return;
            }
            const std::uint16_t back = (*words)[w.write.address];
            // An acknowledged write is not enough: the register must hold the very word that was
            // sent, or the module fails here with the value it shows.
            if (back != w.write.word) {
                Fail(out, std::string(w.value->name) + " reads back as " +
                              DecodeWord(*w.value, back, o_).text + " after the write; " +
                              WrittenSoFar(writes, i + 1));
                return;
            }
        }
        // Reached with all values read back. On false, Fail has already filled in the row.
        if (p_.restartAfterSetup && !RestartAndVerify(f, address, out))
            return;
        out.row.result = "ok";
        out.ok = true;
    }

    // Restarts the module and proves that it came back with the same ID and all settings. While it
    // waits on other line settings link_ is null, and it is opened again before the next module is
    // looked for.
    bool RestartAndVerify(const Found& f, int address, Outcome& out) {
        const CodeInUse code = FirmwareCodesInUse(o_).restart;
        protocol::WriteInput in;
        in.station = static_cast<std::uint8_t>(address);
        const protocol::WritePlan plan = protocol::PlanWrite(
            protocol::WriteOf("restart"), in, {code.code, protocol::kDefaultCommResetCode});
        ExchangeResult r = link_->Exchange(plan.request);
        if (r.status != ExchangeResult::Ok) {
            Fail(out, "restart: " + r.message + CodeHint(r, code, "restart"), &r);
            return false;
        }
        // What the line has to be after the restart: the golden line settings where the backup has
        // them, the current ones otherwise.
        Options after = o_;
        if (!golden_.baud.empty())
            after.baud = std::atoi(golden_.baud.c_str());
        if (!golden_.parity.empty())
            after.parity = golden_.parity;
        if (!golden_.stopBits.empty())
            after.stopBits = std::atoi(golden_.stopBits.c_str());
        const bool otherLine =
            after.baud != o_.baud || after.parity != o_.parity || after.stopBits != o_.stopBits;
        std::unique_ptr<ModbusLink> there;
        if (otherLine) {
            // Frees the port, which `there` opens again with the new settings.
            link_.reset();
            std::string error;
            there = ModbusLink::Open(after, error);
            if (!there) {
                // With link_ closed and no other link open there is nothing to go on with, so this
                // is passed to Fail as a failed line and ends the run.
                r.status = ExchangeResult::LineFailed;
                Fail(out, error, &r);
                return false;
            }
        }
        // Exactly one of the two links is open here, and the code below works on it without caring
        // which.
        ModbusLink& link = otherLine ? *there : *link_;
        const auto until = Clock::now() + std::chrono::milliseconds(kBackAfterRestartMs);
        // The loop below does the repeating, so retries inside an exchange would only stretch it
        // past its deadline.
        link.SetAnswerTime(o_.timeoutMs, 0);
        std::string why;
        for (;;) {
            r = link.Exchange(
                protocol::ReadRequest(static_cast<std::uint8_t>(address), Reg(IdValue()), 1));
            // No answer or a garbled one is expected while the module starts up, so both lead to
            // another look until 10 seconds are over. The deadline is tested after the exchange,
            // so there is at least one look.
            if (r.status == ExchangeResult::Ok || r.status == ExchangeResult::LineFailed ||
                r.status == ExchangeResult::Stopped || Clock::now() >= until)
                break;
            if (!SleepUnlessStopped(kPollMs / 2))
                break;
        }
        // The comparison below reads the settings with retries again.
        link.SetAnswerTime(o_.timeoutMs, o_.retries);
        if (r.status != ExchangeResult::Ok) {
            why = "after the restart: " + r.message;
        } else if (r.words.size() != 1 || r.words[0] != f.id) {
            why = "after the restart another module (ID " +
                  (r.words.empty() ? std::string("?") : std::to_string(r.words[0])) +
                  ") answers at address " + std::to_string(address);
        } else {
            ExchangeResult failure;
            failure.status = ExchangeResult::Ok;
            why = Compare(link, address, address, failure);
            // The status of the comparison replaces that of the last look, so that Fail hears of a
            // line that failed or a stop that came while the settings were read.
            r = failure;
            if (!why.empty())
                why = "after the restart: " + why;
        }
        // The next module arrives with the original line settings, so the line goes back to them
        // whether this one passed or not.
        if (otherLine) {
            there.reset();
            // OpenAt has set lineFailed_ itself. An earlier reason in `why` is kept, as it says
            // more about this module.
            if (!OpenAt(o_) && why.empty())
                why = "the line did not open again at " + std::to_string(o_.baud);
        }
        if (!why.empty()) {
            Fail(out, why, &r);
            return false;
        }
        // Reads, for example, "restarted, verified at 19200 8E1".
        out.row.detail =
            "restarted, verified at " + std::to_string(after.baud) + " " + Frame(after);
        return true;
    }

    static std::string JsonOf(const LogRow& row) {
        nlohmann::ordered_json j;
        // "12" becomes the number 12, an empty field becomes null, and text that isn't wholly a
        // number stays a string, so nothing from the row is lost.
        const auto number = [](const std::string& s) {
            char* end = nullptr;
            const long n = std::strtol(s.c_str(), &end, 10);
            return !s.empty() && *end == '\0' ? nlohmann::ordered_json(n)
                   : s.empty()                ? nlohmann::ordered_json(nullptr)
                                              : nlohmann::ordered_json(s);
        };
        j["time"] = row.time;
        j["station"] = row.station;
        j["id"] = number(row.id);
        j["model"] = row.model;
        j["address"] = number(row.address);
        j["baud"] = number(row.baud);
        j["parity"] = row.parity;
        j["stop_bits"] = number(row.stopBits);
        j["result"] = row.result;
        j["detail"] = row.detail;
        return j.dump();
    }

    void Summary() {
        // A known module that differs counts both as failed and as already known, so the figures
        // can add up to more than the modules handled. Addresses of failed setups are among those
        // given.
        Say("tm60ctl: " + std::to_string(ok_) + " ok, " + std::to_string(failed_) + " failed, " +
                std::to_string(known_count_) + " already known (" + std::to_string(verified_) +
                " verified); addresses given: " + Ranges(given_) + "\n",
            true);
    }

    Options o_;
    const ProvisionOptions& p_;
    Golden golden_;
    std::vector<int> pool_;
    ProvisionLog& log_;
    // 0 on a jig, where a module answers whatever its own address is, and kResetAddress on a bus,
    // where address 0 would reach all the others too.
    int findAddress_;
    bool sayOnStderr_;
    std::string stationName_;
    std::unique_ptr<ModbusLink> link_;
    // Addresses are only ever added, so NextFree moves on through the pool and never returns to
    // one.
    std::set<int> used_;                    // addresses the log has given or found taken
    std::map<std::uint16_t, LogRow> known_; // by ID: the row that gave its address
    std::vector<int> given_;                // this run's
    long long ok_ = 0, failed_ = 0, known_count_ = 0, verified_ = 0;
    bool lineFailed_ = false;
    bool stopped_ = false; // a second stop signal cut a module short
    bool outputFailed_ = false;
};

int Provision(const Options& given, const ProvisionOptions& p) {
    // A copy, because ReadGolden sets the model in it; Station then gets the changed options.
    Options o = given;
    if (o.json && p.log == "-")
        return Report(Failure{kUsage, "--json and --log - both want stdout; give the log a file"});
    std::string error;
    std::vector<int> pool = ParseNumberList(p.pool, error, protocol::kFirstStation,
                                            protocol::kLastStation, "--addresses");
    if (pool.empty())
        return Report(Failure{kUsage, error});
    // Sorted so that NextFree finds the lowest address first, and without duplicates:
    // "14,10-12,11" becomes 10, 11, 12, 14.
    std::sort(pool.begin(), pool.end());
    pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
    // A module given address 1 would answer at the find address for good and hide the next one
    // that joins.
    if (p.bus) {
        // Every new module joins the bus at address 1.
        pool.erase(std::remove(pool.begin(), pool.end(), protocol::kResetAddress), pool.end());
        if (pool.empty())
            return Report(Failure{
                kUsage,
                "--addresses: with --bus, address 1 is where new modules join, never given"});
    }
    auto golden = ReadGolden(o, p.golden.front());
    if (!golden)
        return Report(golden.failure());
    // Opened after the pool and the backup have passed, so that a mistake in either doesn't touch
    // the log.
    auto log = ProvisionLog::Open(p.log, p.append);
    if (!log)
        return Report(log.failure());
    const std::string name = p.station.empty() ? HostName() : p.station;
    Station station(o, p, std::move(*golden), std::move(pool), **log);
    station.SetStationName(name);
    return station.Run();
}

} // namespace

void AddProvision(CLI::App& app, Command& chosen) {
    // CLI11 fills the fields after this function has returned, and the command runs later still.
    // The callbacks hold copies of the pointer, which keep the options alive until then.
    auto p = std::make_shared<ProvisionOptions>();
    auto* sub = app.add_subcommand(
        "provision", "set up module after module from a golden backup, with a traceability log");
    sub->add_option("golden", p->golden, "the golden module's backup file")
        ->required()
        ->expected(1);
    sub->add_option("--addresses", p->pool,
                    "the pool of station addresses, such as 10-99; each module gets the lowest "
                    "one the log has not given")
        ->required();
    sub->add_option("--log", p->log, "the CSV log, - for stdout")->required();
    sub->add_flag("--append", p->append, "go on with an existing log");
    sub->add_flag("--bus", p->bus,
                  "modules join a live bus one by one at address 1 (default: a jig of "
                  "one module, found at address 0)");
    sub->add_flag("--restart", p->restartAfterSetup,
                  "restart each module, then verify it at its new address and line "
                  "settings");
    // transform, not check, so that the text WholeNumber has rewritten is what gets converted. The
    // least value is 1, so "no limit" is had by leaving the option out.
    sub->add_option("--count", p->count, "stop after this many modules")
        ->transform(WholeNumber(1, LLONG_MAX));
    sub->add_option("--station", p->station,
                    "the station's name in the log (default: the host name)");
    // Called when the command line names this command. It only records what to run, so the shared
    // options can be complete before Provision gets them.
    sub->callback([p, &chosen] {
        chosen.run = [p](const Options& o) { return Provision(o, *p); };
        chosen.stopIsItsEnd = true;
    });
}

} // namespace cli
