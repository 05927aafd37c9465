/*
 * Polls one or more stations on a schedule and writes each sample as a text line, a JSON line or a
 * CSV row, with statistics at the end. AddWatch binds the options, Watch checks them and opens the
 * CSV file, and a Watcher then runs the loop on one thread. Each round calls Sample once per
 * address; Sample reads, prints the row and updates the counters from which Summary and the exit
 * status are made. A port that goes away does not end the run: Reopen tries again while the rows
 * record the gap. Lost output and too many misses are passed as flags that the loop tests.
 */
#include "cli/watch.h"

#include "cli/csv_file.h"
#include "cli/exit_status.h"
#include "cli/option_checks.h"
#include "cli/output.h"
#include "cli/schedule.h"
#include "cli/time_text.h"
#include "cli/value_io.h"
#include "link/stop_signal.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;
using protocol::ValueInfo;

struct WatchOptions {
    std::vector<std::string> names; // none: ch1 ch2
    double interval = 1.0;          // seconds; 0: as fast as the line allows
    long long count = 0;            // 0: no limit
    double duration = 0;            // seconds; 0: no limit
    std::string csv;
    bool append = false;
    std::string addresses;   // empty: --address
    long long maxMissed = 0; // 0: no limit
};

// Per address and value: what the summary reports.
struct Stats {
    long long count = 0;   // answered, a text included
    long long numbers = 0; // of them numbers, which min, mean and max are of
    long long missed = 0;
    // The infinities let the first number replace both bounds. They are not printed, because
    // Summary shows min and max only when `numbers` is above 0.
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    double sum = 0;
};

// Only meaningful when Numeric holds; for other kinds it would return a number that does not
// belong to the reading.
double NumberOf(const protocol::Reading& r) {
    return r.kind == protocol::Reading::Integer ? static_cast<double>(r.integer) : r.number;
}

bool Numeric(const protocol::Reading& r) {
    return r.kind == protocol::Reading::Number || r.kind == protocol::Reading::Integer;
}

// Holds the state of one run. The options are kept by reference and the CSV file as a plain
// pointer, null without a file, so the caller must keep them alive until Run returns.
class Watcher {
public:
    // `csvOut`: the CSV rows go to stdout in place of the lines.
    Watcher(const Options& o, const WatchOptions& w, std::vector<const ValueInfo*> values,
            std::vector<int> addresses, CsvFile* csv, bool csvOut)
        : o_(o), w_(w), values_(std::move(values)), addresses_(std::move(addresses)), csv_(csv),
          csvOut_(csvOut) {}

    // The line must open at the start, or the run ends with that failure; only a port lost later
    // is retried. The exit status is settled after the summary, whose own write can still fail.
    int Run() {
        auto opened = OpenLine(o_);
        if (!opened)
            return Report(opened.failure());
        link_ = std::move(*opened);
        start_ = Clock::now();
        if (csvOut_ && !Out(CsvFile::Header(ColumnNames()) + "\n"))
            outputLost_ = true;
        // Rounded to whole milliseconds, so an interval under half a millisecond becomes 0 and
        // runs without a wait, which also keeps NextTickMs from dividing by zero.
        const long long intervalMs = static_cast<long long>(std::llround(w_.interval * 1000));
        // `k` counts rounds over the addresses, not rows: --count 3 with two addresses gives up to
        // six rows.
        for (long long k = 0; !StopAsked() && !outputLost_ && !tooManyMissed_; ++k) {
            if (TimeIsUp())
                break;
            // True from Reopen means that a try was made, not that the port is open; Sample copes
            // with a missing link.
            if (!link_ && !Reopen())
                break;
            // The flags are tested before each address because the sample just taken may have set
            // one.
            for (int address : addresses_)
                if (!outputLost_ && !tooManyMissed_)
                    Sample(address);
            // The last sample ends the run: no interval waited after it.
            if (outputLost_ || tooManyMissed_ || (w_.count > 0 && k + 1 >= w_.count))
                break;
            if (intervalMs > 0) {
                // A fixed schedule: ticks a slow answer has passed are skipped.
                long long next = NextTickMs(ElapsedMs(), intervalMs);
                // Brings the wake-up forward to the end of the run: an interval of 10 s and a
                // duration of 25 s wakes at 10, 20 and 25 s, and at 25 s TimeIsUp ends the loop
                // without a sample. Rounding up avoids waking just before the end.
                if (w_.duration > 0)
                    next = std::min(next, static_cast<long long>(std::ceil(w_.duration * 1000)));
                // If the tick has passed by now the wait is zero or negative, and the next round
                // starts at once.
                if (!SleepUnlessStopped(next - ElapsedMs()))
                    break;
            }
        }
        // A closed pipe ends quietly, as standard tools do.
        if (!OutClosed())
            Summary();
        // Tested after Summary, which may set outputLost_ too. Lost output outranks missing
        // answers, except when the reader closed the pipe.
        if (outputLost_ && !OutClosed())
            return kOutputFailed;
        // A run stopped before its first row has no samples and counts as done; one with rows but
        // no answer at all fails.
        if (tooManyMissed_ || (samples_ > 0 && answered_ == 0))
            return kNoAnswer;
        return kDone;
    }

private:
    std::vector<std::string> ColumnNames() const {
        std::vector<std::string> names;
        for (const ValueInfo* v : values_)
            names.push_back(v->name);
        return names;
    }

    long long ElapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    }

    bool TimeIsUp() const {
        return w_.duration > 0 &&
               std::chrono::duration<double>(Clock::now() - start_).count() >= w_.duration;
    }

    // Tries to reopen a port that went away, once a second; false when the run ends
    // during the wait. While it stays gone, each try is one row per address.
    bool Reopen() {
        while (Clock::now() < nextReopen_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextReopen_ - Clock::now());
            // The extra millisecond makes up for the cast, which cuts off fractions. The 50 ms cap
            // lets TimeIsUp be checked during the wait, so --duration ends the run even while the
            // port is gone.
            if (!SleepUnlessStopped(std::min<long long>(left.count() + 1, 50)) || TimeIsUp())
                return false;
        }
        // Set before the attempt, so failed tries stay a second apart even with an interval of 0.
        nextReopen_ = Clock::now() + std::chrono::seconds(1);
        std::string error;
        // The reason for a failed try is not printed; the rows keep reporting the gap.
        link_ = ModbusLink::Open(o_, error);
        if (link_)
            ErrorPrintf("tm60ctl: %s is back; logging goes on\n", o_.port.c_str());
        return true;
    }

    // Takes one row from one station. Empty `rows` stands for a missed sample throughout, which
    // works because Watch passes at least one value, so an answered read is not empty.
    void Sample(int address) {
        // Wall-clock time, taken before the read, labels the row; the schedule uses the steady
        // clock, so a clock change does not disturb it.
        const auto when = std::chrono::system_clock::now();
        std::vector<NamedValue> rows;
        std::string failure;
        if (!link_) {
            failure = "the port is gone";
        } else {
            auto read = ReadValues(*link_, address, o_, values_);
            const int status = read ? kDone : read.failure().status;
            if (status == kStopped)
                return; // the sample in progress is dropped, not logged as missed
            if (read)
                rows = std::move(*read);
            else
                failure = read.failure().message;
            if (!read && read.failure().gone) {
                ErrorPrintf("tm60ctl: %s is gone; trying to reopen it every second\n",
                            o_.port.c_str());
                // With the link dropped, the remaining addresses of this round are logged as
                // missed without touching the port, and the next round goes through Reopen.
                link_.reset();
                nextReopen_ = Clock::now() + std::chrono::seconds(1);
                failure = "the port is gone";
            }
            if (status != kDone)
                rows.clear();
        }
        Print(when, address, rows, failure);
        ++samples_;
        // Counted per address, so one station that answers does not hide another that is silent. A
        // new address starts at 0.
        long long& inARow = missedInARow_[address];
        if (rows.empty()) {
            ++inARow;
            if (w_.maxMissed > 0 && inARow >= w_.maxMissed) {
                Error(std::to_string(inARow) + " samples in a row missed at address " +
                      std::to_string(address) + "; stopping (--max-missed)");
                tooManyMissed_ = true;
            }
        } else {
            inARow = 0;
            ++answered_;
        }
        for (std::size_t i = 0; i < values_.size(); ++i) {
            // A sensor error counts as missed for its value, although the row counts as answered.
            // A run with nothing but sensor errors therefore still ends with status 0.
            Stats& s = stats_[{address, values_[i]}];
            if (rows.empty() || rows[i].second.kind == protocol::Reading::SensorError) {
                ++s.missed;
                continue;
            }
            ++s.count;
            // A reading that is text adds to `count` but stays out of min, mean and max.
            if (!Numeric(rows[i].second))
                continue;
            const double v = NumberOf(rows[i].second);
            ++s.numbers;
            s.sum += v;
            s.min = std::min(s.min, v);
            s.max = std::max(s.max, v);
        }
    }

    // Builds each row from the same data for the file and for stdout. A write that fails on either
    // side sets outputLost_, and the loop ends after this sample.
    void Print(std::chrono::system_clock::time_point when, int address,
               const std::vector<NamedValue>& rows, const std::string& failure) {
        const std::string time = IsoTimestamp(when);
        bool sensorError = false;
        for (const auto& r : rows)
            sensorError = sensorError || r.second.kind == protocol::Reading::SensorError;
        // A failed read gives its own message; "sensor error" is used when the station answered
        // but at least one value had an error.
        const std::string error = failure.empty() && sensorError ? "sensor error" : failure;
        // The cells are time, address, one per value and the error, so a missed sample keeps the
        // same number of columns: with two values it has two empty cells before the error.
        std::string row = time + "," + std::to_string(address);
        for (std::size_t i = 0; i < values_.size(); ++i)
            // A value without a number, a sensor error, leaves its cell empty.
            row += "," + (rows.empty() || rows[i].second.kind == protocol::Reading::SensorError
                              ? std::string()
                              : CsvFile::Cell(rows[i].second.text));
        row += "," + CsvFile::Cell(error);
        // The file first: a reader of stdout that has gone costs no row there.
        if (csv_ && !csv_->Write(row)) {
            outputLost_ = true;
            return;
        }
        std::string line;
        if (csvOut_) {
            line = row;
        } else if (o_.json) {
            nlohmann::ordered_json j;
            j["time"] = time;
            j["address"] = address;
            for (std::size_t i = 0; i < values_.size(); ++i)
                j[values_[i]->name] = rows.empty() ? nullptr : JsonOf(rows[i].second);
            j["error"] =
                error.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(error);
            line = j.dump();
        } else {
            line = time + "  " + std::to_string(address);
            for (std::size_t i = 0; i < values_.size(); ++i)
                line += std::string("  ") + values_[i]->name + " " +
                        (rows.empty() ? std::string("-") : rows[i].second.text);
            // Tests `failure` and not `error`, as a sensor error already reads "error" in its
            // value's place.
            if (!failure.empty())
                line += "  (" + failure + ")";
        }
        // Flushed after each row, so a reader sees samples as they come and a closed pipe is
        // noticed at this sample, not many rows later.
        if (!Out(line + "\n") || !FlushOut())
            outputLost_ = true;
    }

    // On stderr; with --json also one last line on stdout, {"summary": [...]}.
    void Summary() {
        if (o_.json) {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (int address : addresses_)
                for (const ValueInfo* v : values_) {
                    // Looked up with find, since a run stopped early may not have sampled this
                    // pair; it is then reported with zeros.
                    const auto it = stats_.find({address, v});
                    const Stats s = it == stats_.end() ? Stats{} : it->second;
                    nlohmann::ordered_json j;
                    j["address"] = address;
                    j["value"] = v->name;
                    j["count"] = s.count;
                    const bool numbers = s.numbers > 0;
                    j["min"] = numbers ? nlohmann::ordered_json(s.min) : nullptr;
                    // Divided by `numbers`, not `count`, so texts do not pull the mean down.
                    // Readings of 20, 22 and a sensor error give count 2, mean 21 and missed 1.
                    j["mean"] = numbers ? nlohmann::ordered_json(s.sum / s.numbers) : nullptr;
                    j["max"] = numbers ? nlohmann::ordered_json(s.max) : nullptr;
                    j["missed"] = s.missed;
                    list.push_back(j);
                }
            nlohmann::ordered_json line;
            line["summary"] = list;
            if (!outputLost_ && (!Out(line.dump() + "\n") || !FlushOut()))
                outputLost_ = true;
        }
        ErrorPrintf("tm60ctl: %-8s %-12s %8s %10s %10s %10s %8s\n", "address", "value", "count",
                    "min", "mean", "max", "missed");
        for (int address : addresses_)
            for (const ValueInfo* v : values_) {
                const auto it = stats_.find({address, v});
                const Stats s = it == stats_.end() ? Stats{} : it->second;
                if (s.numbers > 0)
                    ErrorPrintf("tm60ctl: %-8d %-12s %8lld %10.6g %10.6g %10.6g %8lld\n", address,
                                v->name, s.count, s.min, s.sum / s.numbers, s.max, s.missed);
                else
                    ErrorPrintf("tm60ctl: %-8d %-12s %8lld %10s %10s %10s %8lld\n", address,
                                v->name, s.count, "-", "-", "-", s.missed);
            }
    }

    const Options& o_;
    const WatchOptions& w_;
    std::vector<const ValueInfo*> values_;
    std::vector<int> addresses_;
    CsvFile* csv_;
    bool csvOut_;
    bool outputLost_ = false; // a file or stdout could not be written: the run ends
    std::unique_ptr<ModbusLink> link_;
    Clock::time_point start_{};
    Clock::time_point nextReopen_{};
    long long samples_ = 0;  // rows, over all addresses
    long long answered_ = 0; // rows with an answer
    std::map<int, long long> missedInARow_;
    bool tooManyMissed_ = false;
    // Keyed by the catalogue pointer, which is the same for a value throughout the run.
    std::map<std::pair<int, const ValueInfo*>, Stats> stats_;
};

// Checks names, addresses and conflicting options before the CSV file is opened, so a usage error
// leaves the file untouched. The serial line comes last, inside Run.
int Watch(const Options& o, const WatchOptions& w) {
    std::vector<std::string> names = w.names;
    if (names.empty())
        names = {"ch1", "ch2"};
    const auto chosen = ChooseValues(o, names, false);
    if (!chosen)
        return Report(chosen.failure());
    const ValueList& values = *chosen;
    std::vector<int> addresses{o.address};
    if (!w.addresses.empty()) {
        std::string error;
        addresses = ParseNumberList(w.addresses, error, 0, protocol::kLastStation, "--address");
        // An empty list is how the parser reports a fault, with the reason in `error`.
        if (addresses.empty())
            return Report(Failure{kUsage, error});
        // Looks for each address among those before it: in "1,2,1" the third is found at the first
        // place and refused. Counters are kept per address, so a duplicate would mix two series in
        // one.
        for (std::size_t i = 0; i < addresses.size(); ++i)
            if (std::find(addresses.begin(), addresses.begin() + static_cast<long>(i),
                          addresses[i]) != addresses.begin() + static_cast<long>(i))
                return Report(Failure{kUsage, "--address: " + std::to_string(addresses[i]) +
                                                  " is given twice"});
    }
    const bool csvOut = w.csv == "-";
    if (csvOut && o.json)
        return Report(Failure{
            kUsage, "--csv - and --json both write to standard output: give one of them, or a file "
                    "to --csv"});
    if (csvOut && w.append)
        return Report(
            Failure{kUsage, "--append goes on with a file; --csv - writes to standard output"});
    std::unique_ptr<CsvFile> csv;
    if (!w.csv.empty() && !csvOut) {
        std::vector<std::string> columns;
        for (const ValueInfo* v : values)
            columns.push_back(v->name);
        auto opened = CsvFile::Open(w.csv, w.append, columns);
        if (!opened)
            return Report(opened.failure());
        csv = std::move(*opened);
    }
    // From here a signal sets a flag instead of ending the process, so the loop can finish, print
    // its summary and close the file.
    CatchStopSignals();
    Watcher watcher(o, w, values, addresses, csv.get(), csvOut);
    int status = watcher.Run();
    // Closing can fail when the last data is written out. That changes the status only of a run
    // that otherwise succeeded, so an earlier failure keeps its own.
    if (csv && !csv->Close() && status == kDone)
        status = kOutputFailed;
    return status;
}

} // namespace

void AddWatch(CLI::App& app, Command& chosen) {
    // The parser stores references to these fields and fills them after AddWatch has returned; the
    // shared pointer held by the callbacks keeps them alive until the command runs.
    auto w = std::make_shared<WatchOptions>();
    auto* sub = app.add_subcommand("watch", "log values over time");
    sub->add_option("names", w->names, "value names (default: ch1 ch2)");
    sub->add_option("--interval", w->interval,
                    "seconds between samples; 0: as fast as the line allows")
        ->check(Seconds(0.0, 86400.0, true));
    sub->add_option("--count", w->count, "stop after this many samples")
        ->transform(WholeNumber(1, LLONG_MAX));
    sub->add_option("--duration", w->duration, "stop after this many seconds")
        ->check(Seconds(0.0, 1e9, false));
    sub->add_option("--csv", w->csv,
                    "also write the samples to this CSV file; - writes the CSV to stdout "
                    "in place of the lines");
    sub->add_flag("--append", w->append, "append to an existing CSV file");
    sub->add_option("--max-missed", w->maxMissed,
                    "stop with exit status 1 after this many missed samples in a row at one "
                    "address")
        ->transform(WholeNumber(1, LLONG_MAX));
    sub->add_option("--address", w->addresses,
                    "comma-separated station addresses to poll in turn (default: -a)");
    sub->callback([w, &chosen] {
        chosen.run = [w](const Options& o) { return Watch(o, *w); };
        // `chosen` is captured by reference, so it must outlive the parsing.
        chosen.stopIsItsEnd = true;
    });
}

} // namespace cli
