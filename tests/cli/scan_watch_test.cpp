// tm60ctl scan and watch against tm60-sim processes on ptys: modules found among silent
// ports and several on one line, Ctrl-C, faults, an unplugged adapter, the CSV file.
#include "serial/ports/port_lock.h"
#include "tests/support/ctl_child.h"
#include "tests/support/pty_pair.h"
#include "tests/support/sim_process.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

using ctl_child::Child;
using ctl_child::ReadWhole;
using ctl_child::WaitFor;

// A last piece without a newline counts as a line too, and empty text gives no lines. The polls
// below count lines in output that is still growing, so a row written only in part can already be
// among them.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// A CSV parser for the rows tm60ctl writes (quoted cells allowed).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : Lines(text)) {
        // A row starts with one empty cell and a comma opens the next, so a trailing comma yields
        // an empty last cell: "x,1,25,26.8," gives five cells. Rows are split at newlines before
        // quotes are looked at, so a cell cannot hold a newline. A "\r" before the newline stays
        // in the last cell.
        std::vector<std::string> cells(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // Inside quotes a doubled quote is one literal quote, and the second is stepped over.
            // This test must come before the next one, which would take the pair as a close and a
            // reopen and lose the character.
            if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                cells.emplace_back();
            } else {
                cells.back() += c;
            }
        }
        rows.push_back(cells);
    }
    return rows;
}

// One line of watch's summary on stderr:
// "tm60ctl: ADDRESS VALUE COUNT MIN MEAN MAX MISSED", "-" for no number.
struct SummaryRow {
    // The defaults of -1 match no row built by Samples, so a summary row that is absent fails the
    // comparison instead of passing as zero samples.
    long long count = -1;
    // Kept as text, so that "-" can be compared and the way a number is printed is checked along
    // with its value.
    std::string min, mean, max;
    long long missed = -1;
    bool operator==(const SummaryRow& o) const {
        return count == o.count && min == o.min && mean == o.mean && max == o.max &&
               missed == o.missed;
    }
};
// GoogleTest finds this by argument-dependent lookup and uses it to show both rows when a
// comparison fails.
void PrintTo(const SummaryRow& r, std::ostream* os) {
    *os << "count " << r.count << " min " << r.min << " mean " << r.mean << " max " << r.max
        << " missed " << r.missed;
}

// The summary's row for an address and value; count -1 when there is none.
SummaryRow SummaryOf(const std::string& err, int address, const std::string& value) {
    // Returns the first line that fits. Other messages on stderr fail one of the extractions or
    // the tag test and are passed over. "tm60ctl: 1 ch1 5 25 25 25 0" gives count 5, three times
    // "25" and missed 0. The row is made anew for each line, so a half-read line leaves nothing
    // behind.
    for (const std::string& line : Lines(err)) {
        std::istringstream in(line);
        std::string tag, name;
        int a = 0;
        SummaryRow r;
        if (in >> tag >> a >> name >> r.count >> r.min >> r.mean >> r.max >> r.missed &&
            tag == "tm60ctl:" && a == address && name == value)
            return r;
    }
    return {};
}

// The expected row when the samples that were answered all had the same value, which makes
// minimum, mean and maximum equal. Samples(0, "-", 2) stands for a run in which two samples were
// missed and none gave a number.
SummaryRow Samples(long long count, const char* value, long long missed = 0) {
    return {count, value, value, value, missed};
}

TEST(Scan, FindsAModuleAt57600Address37AmongSilentPorts) {
    SimProcess silent1({"--silent"}, 0), silent2({"--silent"}, 0);
    SimProcess module({"--baud", "57600", "--address", "37"}, 0);
    ::setenv("TM60_PORTS", (silent1.link() + "," + silent2.link() + "," + module.link()).c_str(),
             1);
    // No --ports here: the ports come from TM60_PORTS, set just above. The module is third in that
    // list, behind two silent ports, and is reported as COM3. The variable is not unset
    // afterwards, so it stays in this process's environment.
    Child scan({"scan"});
    ASSERT_EQ(scan.Wait(), 0) << scan.err();
    const auto lines = Lines(scan.out());
    ASSERT_EQ(lines.size(), 1u) << scan.out();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The space after 37 closes the address, so that a longer number does not match.
    EXPECT_EQ(lines[0].rfind("COM3 57600 none 1 37 ", 0), 0u) << lines[0];

    Child json({"scan", "--json", "--bauds", "57600,9600"});
    ASSERT_EQ(json.Wait(), 0) << json.err();
    const auto found = nlohmann::json::parse(Lines(json.out()).at(0));
    EXPECT_EQ(found.at("port"), "COM3");
    EXPECT_EQ(found.at("baud"), 57600);
    EXPECT_EQ(found.at("address"), 37);
    EXPECT_EQ(found.at("stop-bits"), "1") << "the type read gives";
    EXPECT_TRUE(found.at("id").is_number_integer());
}

// On an 80-column terminal the progress line is redrawn in place: no piece between two
// carriage returns reaches the last column, where the terminal would wrap.
TEST(Scan, TheProgressLineFitsTheTerminal) {
    SimProcess silent({"--silent"}, 0);
    PtyPair terminal;
    ASSERT_TRUE(terminal.ok());
    // The size is set on the master before the child starts, and the slave side shares it, so the
    // first progress line is already drawn for 80 columns.
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    ASSERT_EQ(::ioctl(terminal.master(), TIOCSWINSZ, &size), 0);
    const std::string out = silent.dir() + "/scan.out";
    // Spawned by hand because the two outputs must go to different places: stderr to the terminal
    // under test, stdout to a file, so that result rows cannot mix with the progress line.
    const pid_t pid =
        SpawnChild({TM60CTL_PATH, "scan", "--ports", silent.link(), "--bauds", "9600",
                    "--addresses", "1-20", "--timeout", "50"},
                   {{1, out, O_WRONLY | O_CREAT | O_TRUNC}, {2, terminal.slavePath(), O_WRONLY}});
    ASSERT_GT(pid, 0);
    std::string shown;
    int status = -1;
    const auto until = std::chrono::steady_clock::now() + 60s;
    // The terminal is drained while the child runs. A pty holds only a limited amount, and a child
    // that filled it would block in its write and not exit.
    while (std::chrono::steady_clock::now() < until) {
        const auto bytes = terminal.Read(4096, 50ms);
        shown.append(bytes.begin(), bytes.end());
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
    }
    // What was written between the last read and the exit is still in the pty.
    const auto rest = terminal.Read(4096, 200ms);
    shown.append(rest.begin(), rest.end());
    // If the 60 seconds ran out, status is still -1, which does not count as a normal exit, so a
    // hang fails here.
    ASSERT_TRUE(WIFEXITED(status)) << shown;
    EXPECT_EQ(WEXITSTATUS(status), 1) << shown;
    std::remove(out.c_str());
    int drawn = 0;
    std::string piece;
    // The added newline closes the last piece, so that it is measured as well.
    for (char c : shown + "\n") {
        if (c != '\r' && c != '\n') {
            piece += c;
            continue;
        }
        // At most 79 bytes, which leaves the 80th column free.
        EXPECT_LT(piece.size(), 80u) << piece;
        // The comparison adds 0 or 1, so this counts the pieces that show a percentage. The check
        // for at least two after the loop makes sure that progress was really redrawn; with no
        // output the width check would prove nothing.
        drawn += piece.find("% ") != std::string::npos;
        piece.clear();
    }
    EXPECT_GE(drawn, 2) << shown;
}

TEST(Scan, TwoModulesOnOneLineWithAnAddressSweep) {
    // One simulator answers for both addresses on a single port. The rows are expected in the
    // order of the sweep, 3 before 7.
    SimProcess line({"--address", "3,7"}, 0);
    Child scan({"scan", "--ports", line.link(), "--bauds", "9600", "--addresses", "1-10"});
    ASSERT_EQ(scan.Wait(), 0) << scan.err();
    const auto lines = Lines(scan.out());
    ASSERT_EQ(lines.size(), 2u) << scan.out();
    EXPECT_NE(lines[0].find(" 9600 none 1 3 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" 9600 none 1 7 "), std::string::npos) << lines[1];
}

TEST(Scan, APortThatDoesNotOpenIsSkippedAndNothingFoundIsStatusOne) {
    SimProcess silent({"--silent"}, 0);
    // The port that does not open comes first, so the scan has to go on past it. Two speeds are
    // asked for, so that a message given once per speed would appear twice and fail the check
    // below.
    Child scan(
        {"scan", "--ports", "/dev/tm60-no-such-port," + silent.link(), "--bauds", "9600,4800"});
    EXPECT_EQ(scan.Wait(), 1);
    const std::string err = scan.err();
    const std::string skipped = "/dev/tm60-no-such-port skipped";
    const auto at = err.find(skipped);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("skipped", at + skipped.size()), std::string::npos) << "reported once";
    EXPECT_NE(err.find("no module found"), std::string::npos) << err;
    EXPECT_TRUE(scan.out().empty());
}

// Interrupted in the middle of an address sweep, once the first module has been found.
TEST(Scan, CtrlCStopsCleanly) {
    SimProcess line({"--address", "3"}, 0);
    // The module is found early, at address 3. The 244 addresses after it are silent and take
    // about 24 s at 100 ms each, so the interrupt lands within the sweep, and a scan that ignored
    // it would overrun the 10 s wait.
    Child scan({"scan", "--ports", line.link(), "--bauds", "9600", "--addresses", "1-247",
                "--timeout", "100"});
    ASSERT_TRUE(WaitFor([&] { return !Lines(scan.out()).empty(); })) << scan.err();
    scan.Interrupt();
    EXPECT_EQ(scan.Wait(10s), 130);
    EXPECT_NE(scan.err().find("scan stopped: 1 module(s) found so far"), std::string::npos)
        << scan.err();
    // The row printed before the interrupt stays, and the stop adds no other to stdout.
    EXPECT_EQ(Lines(scan.out()).size(), 1u) << scan.out();
}

// SIGINT or SIGTERM ends every other command with 130, watch with 0.
TEST(Stop, ACommandStoppedBySignalExits130) {
    SimProcess silent({"--silent"}, 0);
    const auto requests = [&] {
        const std::string log = silent.Log();
        std::size_t n = 0;
        for (auto at = log.find("request"); at != std::string::npos;
             at = log.find("request", at + 1))
            ++n;
        return n;
    };
    for (int signal : {SIGINT, SIGTERM}) {
        // Counted afresh for each signal, because both runs use the same simulator and its log
        // keeps the requests of the first one.
        const std::size_t before = requests();
        // The port is silent and the command retries, so it is still waiting for an answer when
        // the signal is sent.
        Child read({"-p", silent.link(), "--timeout", "300", "--retries", "3", "read", "ch1"});
        // Once it waits for an answer, so that its handlers are in place (a slow start
        // under an emulator is no stop).
        ASSERT_TRUE(WaitFor([&] { return requests() > before; })) << read.err();
        read.Signal(signal);
        EXPECT_EQ(read.Wait(30s), 130) << signal;
    }
}

// A write stopped part way says which values reached the module.
TEST(Stop, AnInterruptedWriteSaysWhatWasWritten) {
    SimProcess slow({"--split", "150"}, 0);
    // Five values on a line with slowed answers take much longer than the 200 ms slept below, so
    // the interrupt finds some written and some not, and the message must have both parts.
    Child write({"-p", slow.link(), "-m", "N", "write", "b1=3000", "b2=3001", "offset1=1",
                 "offset2=2", "address=9"});
    ASSERT_TRUE(WaitFor([&] { return slow.Log().find("request") != std::string::npos; }));
    std::this_thread::sleep_for(200ms);
    write.Interrupt();
    EXPECT_EQ(write.Wait(30s), 130);
    const std::string err = write.err();
    EXPECT_NE(err.find("stopped; written: "), std::string::npos) << err;
    EXPECT_NE(err.find("; not written: "), std::string::npos) << err;
    EXPECT_NE(err.find("address"), std::string::npos) << "the address comes last: " << err;
}

class Watch : public testing::Test {
protected:
    // The file lies in the simulator's own directory, so tests do not meet each other's files,
    // which watch would refuse without --append.
    std::string Csv() const { return sim->dir() + "/watch.csv"; }
    // GoogleTest builds a new fixture object for each test, so each starts with its own simulator
    // and a log without requests. The "nothing sent" checks below depend on that.
    std::unique_ptr<SimProcess> sim = std::make_unique<SimProcess>(std::vector<std::string>{}, 0);
};

TEST_F(Watch, CsvHasAHeaderAndOneRowASample) {
    Child watch({"-p", sim->link(), "-m", "N", "watch", "ch1", "b1", "--interval", "0", "--count",
                 "5", "--csv", Csv()});
    ASSERT_EQ(watch.Wait(), 0) << watch.err();
    const auto rows = ParseCsv(ReadWhole(Csv()));
    // The header and five samples.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "address", "ch1", "b1", "error"}));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 5u);
        EXPECT_EQ(rows[i][1], "1");
        EXPECT_EQ(rows[i][2], "25");
        EXPECT_EQ(rows[i][3], "3950");
        EXPECT_EQ(rows[i][4], "");
        // The time depends on the clock, so only its length is compared: 29 characters, with
        // milliseconds and a zone offset.
        EXPECT_EQ(rows[i][0].size(), std::string("2026-12-31T09:50:57.898+00:00").size());
    }
    // With --csv to a file the samples are still printed on stdout as well.
    EXPECT_EQ(Lines(watch.out()).size(), 5u);
    EXPECT_EQ(SummaryOf(watch.err(), 1, "ch1"), Samples(5, "25")) << watch.err();
    EXPECT_EQ(SummaryOf(watch.err(), 1, "b1"), Samples(5, "3950")) << watch.err();

    Child again({"-p", sim->link(), "watch", "--count", "1", "--csv", Csv()});
    EXPECT_EQ(again.Wait(), 2);
    EXPECT_NE(again.err().find("exists; add --append"), std::string::npos);
    EXPECT_EQ(ParseCsv(ReadWhole(Csv())).size(), 6u) << "the file is left alone";
    // The same columns as in the first run, as --append needs. Six rows and two new samples make
    // the eight checked below.
    Child append({"-p", sim->link(), "watch", "ch1", "b1", "--count", "2", "--interval", "0",
                  "--csv", Csv(), "--append", "-m", "N"});
    EXPECT_EQ(append.Wait(), 0) << append.err();
    EXPECT_EQ(ParseCsv(ReadWhole(Csv())).size(), 8u) << "rows added, no second header";
}

// The run goes on to its count; with no sample answered it exits 1.
TEST_F(Watch, AMissedSampleNeverEndsTheRun) {
    struct Fault {
        const char* flags;
        const char* error; // the error cell; the value cells are empty
        int status;
        // Short where no answer comes; where one does, long enough for a loaded machine.
        const char* timeoutMs;
    };
    // The sentinel case exits 0 although its rows hold no number: the module did answer. Its
    // samples still count as missed in the summary, as in the other three cases.
    const Fault faults[] = {
        {"--silent", "no answer", 1, "100"},
        {"--bad-crc", "bad CRC", 1, "5000"},
        {"--exception 4", "slave device failure", 1, "5000"},
        {"--sentinel", "sensor error", 0, "5000"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.flags);
        ASSERT_TRUE(sim->SetFaults(f.flags)) << sim->Log();
        // f refers into the array, so the pointer difference is its index, 0 to 3. Each case needs
        // a file of its own, since the second run would otherwise be refused because the file
        // exists.
        const std::string csv = Csv() + std::to_string(&f - faults);
        Child watch({"-p", sim->link(), "--retries", "0", "--timeout", f.timeoutMs, "watch",
                     "--interval", "0", "--count", "2", "--csv", csv});
        ASSERT_EQ(watch.Wait(), f.status) << watch.err();
        const auto rows = ParseCsv(ReadWhole(csv));
        ASSERT_EQ(rows.size(), 3u);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            // The reasons hold commas: quoted, they stay one cell.
            ASSERT_EQ(rows[i].size(), rows[0].size()) << ReadWhole(csv);
            // No values are named on the command line, so the columns are time, address, ch1, ch2
            // and error; cell 2 is ch1 and cell 4 the error.
            EXPECT_EQ(rows[i][2], "") << "no number, no text in a number's cell";
            EXPECT_NE(rows[i][4].find(f.error), std::string::npos) << rows[i][4];
        }
        for (const char* value : {"ch1", "ch2"})
            EXPECT_EQ(SummaryOf(watch.err(), 1, value), Samples(0, "-", 2)) << watch.err();
    }
}

TEST_F(Watch, MaxMissedEndsAnUnattendedRun) {
    ASSERT_TRUE(sim->SetFaults("--silent")) << sim->Log();
    // There is no --count, so only --max-missed can end this run.
    Child watch({"-p", sim->link(), "--retries", "0", "--timeout", "50", "watch", "--interval", "0",
                 "--max-missed", "3", "--csv", Csv()});
    ASSERT_EQ(watch.Wait(), 1) << watch.err();
    // The header and three missed samples: the miss that ends the run is written to the file
    // before the exit.
    EXPECT_EQ(ParseCsv(ReadWhole(Csv())).size(), 4u);
    EXPECT_NE(watch.err().find("3 samples in a row missed at address 1"), std::string::npos)
        << watch.err();
}

TEST_F(Watch, ARepeatedAddressIsRefused) {
    Child watch({"-p", sim->link(), "watch", "--address", "1,2,1", "--count", "1"});
    EXPECT_EQ(watch.Wait(), 2);
    EXPECT_NE(watch.err().find("--address: 1 is given twice"), std::string::npos) << watch.err();
    EXPECT_EQ(sim->Log().find("request"), std::string::npos) << "nothing sent";
}

// A case with a message expects a refusal with the file untouched; one with an empty message
// expects the sample to be appended.
struct AppendCase {
    const char* name;
    const char* before;  // the file's content
    const char* message; // on a refusal, else empty
};

void PrintTo(const AppendCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes the simulator and the file path from Watch and only adds the parameter, so Watch's plain
// tests stay unparameterised.
class WatchAppend : public Watch, public testing::WithParamInterface<AppendCase> {};

TEST_P(WatchAppend, ChecksTheFileBeforeWriting) {
    const AppendCase& c = GetParam();
    { std::ofstream(Csv(), std::ios::binary) << c.before; }
    // The temporary stream above is destroyed at the end of its statement, so the content is on
    // disk before the child opens the file.
    Child watch({"-p", sim->link(), "-m", "N", "watch", "ch1", "module-temp", "--count", "1",
                 "--csv", Csv(), "--append"});
    const int status = watch.Wait();
    if (*c.message) {
        EXPECT_EQ(status, 2);
        EXPECT_NE(watch.err().find(c.message), std::string::npos) << watch.err();
        EXPECT_EQ(ReadWhole(Csv()), c.before) << "nothing written";
        EXPECT_EQ(sim->Log().find("request"), std::string::npos) << "nothing sent";
        return;
    }
    EXPECT_EQ(status, 0) << watch.err();
    const auto rows = ParseCsv(ReadWhole(Csv()));
    // Header, old row and new row. In the NoFinalNewline case a sample written straight after the
    // old text would join its row and leave only two.
    ASSERT_EQ(rows.size(), 3u) << ReadWhole(Csv());
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), 5u);
    EXPECT_EQ(rows[2][2], "25");
    EXPECT_EQ(rows[2][3], "26.8");
}

// OtherColumns has five columns, just as many as the run asks for, so a check of their number
// alone would let it through. In SameColumns the file ends its lines with "\r\n", and the header
// must still be recognised.
INSTANTIATE_TEST_SUITE_P(
    Files, WatchAppend,
    testing::Values(
        AppendCase{"OtherColumns", "time,address,ch1,ch2,error\nx,1,25,25.3,\n",
                   "has the columns ch1,ch2, not ch1,module-temp"},
        AppendCase{"NotAWatchCsv", "name,value\nch1,25\n", "is not a CSV file of tm60ctl watch"},
        AppendCase{"NoFinalNewline", "time,address,ch1,module-temp,error\nx,1,25,26.8,", ""},
        AppendCase{"SameColumns", "time,address,ch1,module-temp,error\r\nx,1,25,26.8,\r\n", ""}),
    [](const testing::TestParamInfo<AppendCase>& info) { return std::string(info.param.name); });

// The milliseconds of the day of a row's time, "2026-12-31T09:50:57.898+01:00".
long long MsOfDay(const std::string& time) {
    // Reads fixed positions: hours at 11, minutes at 14, seconds at 17, milliseconds at 20.
    // 09:50:57.898 is 590 minutes, then 35457 seconds, then 35457898 ms. Date and zone offset are
    // dropped, so two results compare only within one day.
    return ((std::stoll(time.substr(11, 2)) * 60 + std::stoll(time.substr(14, 2))) * 60 +
            std::stoll(time.substr(17, 2))) *
               1000 +
           std::stoll(time.substr(20, 3));
}

// Slow answers pass several ticks: those are skipped, never fired back to back.
TEST_F(Watch, SlowAnswersSkipTicksOnAFixedSchedule) {
    // The run has three stretches: fast answers, answers slowed past several 100 ms ticks, and
    // fast ones again. The last shows whether the missed ticks are made up for in a burst.
    Child watch({"-p", sim->link(), "watch", "ch1", "--interval", "0.1", "--csv", Csv()});
    ASSERT_TRUE(WaitFor([&] { return ParseCsv(ReadWhole(Csv())).size() >= 3; }));
    ASSERT_TRUE(sim->SetFaults("--split 350")) << sim->Log();
    const std::size_t slowFrom = ParseCsv(ReadWhole(Csv())).size();
    ASSERT_TRUE(WaitFor([&] { return ParseCsv(ReadWhole(Csv())).size() >= slowFrom + 3; }));
    ASSERT_TRUE(sim->SetFaults("")) << sim->Log();
    const std::size_t fastFrom = ParseCsv(ReadWhole(Csv())).size();
    ASSERT_TRUE(WaitFor([&] { return ParseCsv(ReadWhole(Csv())).size() >= fastFrom + 5; }));
    watch.Interrupt();
    EXPECT_EQ(watch.Wait(10s), 0);
    const auto rows = ParseCsv(ReadWhole(Csv()));
    // The ticks lie whole intervals from the start, where most samples begin. A sample
    // may begin late on a loaded machine, but no two begin in one interval.
    constexpr long long kIntervalMs = 100, kClusterMs = 5, kJitterMs = 2;
    // The header is left out, so at[i] belongs to rows[i + 1]; the failure message below relies on
    // this shift.
    std::vector<long long> at;
    for (std::size_t i = 1; i < rows.size(); ++i)
        at.push_back(MsOfDay(rows[i][0]));
    // How far t lies past the latest tick if ticks fall at p, from 0 to 99 ms. The second
    // remainder keeps the result from going negative when t is less than p.
    const auto past = [&](long long t, long long p) {
        return ((t - p) % kIntervalMs + kIntervalMs) % kIntervalMs;
    };
    // The ticks' offset is not printed, so it is worked out from the samples: each p from 0 to 99
    // is tried, and the 5 ms window from p that holds the most starts wins, the first one on a
    // tie. Its earliest start becomes the phase. With starts ending in 37, 38, 37 and 52, the
    // window from 34 is the first to hold three; the earliest lies 3 ms in, so the phase is 37.
    long long phase = 0;
    int most = -1;
    for (long long p = 0; p < kIntervalMs; ++p) {
        int n = 0;
        long long first = kClusterMs;
        for (long long t : at)
            if (past(t, p) < kClusterMs) {
                ++n;
                first = std::min(first, past(t, p));
            }
        if (n > most) {
            most = n;
            phase = p + first;
        }
    }
    // Numbers the interval a start falls in. The 2 ms allowance keeps a start just before the
    // phase with its own tick: at phase 37, 35457836 gives 35457801 / 100 = 354578, where without
    // the allowance it would be 354577.
    const auto interval = [&](long long t) { return (t - phase + kJitterMs) / kIntervalMs; };
    // The number must grow from sample to sample. It may jump by more than one, which is a skipped
    // tick; an equal number would mean two samples in one interval.
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_GT(interval(at[i]), interval(at[i - 1]))
            << rows[i][0] << " then " << rows[i + 1][0] << ", ticks at " << phase % kIntervalMs
            << " ms";
}

// At --interval 0 a pulled adapter is tried once a second, one row a try.
TEST_F(Watch, AGonePortIsOneRowATry) {
    Child watch({"-p", sim->link(), "--timeout", "100", "--retries", "0", "watch", "ch1",
                 "--interval", "0", "--csv", Csv()});
    // The header and two samples, so the port has worked before it goes.
    ASSERT_TRUE(WaitFor([&] { return ParseCsv(ReadWhole(Csv())).size() >= 3; }));
    sim->Kill();
    ASSERT_TRUE(WaitFor([&] { return watch.err().find("is gone") != std::string::npos; }));
    const auto gone = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2500ms);
    watch.Interrupt();
    EXPECT_EQ(watch.Wait(10s), 0);
    // Taken after the exit, so the time the command needed to stop is included in the bound on the
    // rows.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count();
    int goneRows = 0;
    for (const auto& r : ParseCsv(ReadWhole(Csv())))
        goneRows += r.back() == "the port is gone";
    EXPECT_GE(goneRows, 1);
    // One row a second, with two to spare for the first try and the started second: 2.6 s allows
    // four rows. Without the pause, --interval 0 would write far more.
    EXPECT_LE(goneRows, static_cast<int>(seconds) + 2);
}

TEST_F(Watch, AnUnpluggedAdapterIsReopenedAndLoggingGoesOn) {
    // A pulled adapter is seen at once, whatever the time-out; the answers after its
    // return may be slow on a loaded machine.
    Child watch({"-p", sim->link(), "--timeout", "5000", "--retries", "0", "watch", "ch1",
                 "--interval", "0.1", "--csv", Csv()});
    ASSERT_TRUE(WaitFor([&] { return ParseCsv(ReadWhole(Csv())).size() >= 3; }));
    sim->Kill();
    ASSERT_TRUE(WaitFor([&] { return watch.err().find("is gone") != std::string::npos; }));
    ASSERT_TRUE(sim->Restart());
    ASSERT_TRUE(WaitFor([&] { return watch.err().find("is back") != std::string::npos; }));
    // Counted once the return is reported, so the three further rows waited for come after it.
    const std::size_t back = ParseCsv(ReadWhole(Csv())).size();
    ASSERT_TRUE(WaitFor([&] { return ParseCsv(ReadWhole(Csv())).size() >= back + 3; }));
    watch.Interrupt();
    EXPECT_EQ(watch.Wait(10s), 0);
    const auto rows = ParseCsv(ReadWhole(Csv()));
    bool gone = false;
    for (const auto& r : rows)
        gone = gone || r.back() == "the port is gone";
    EXPECT_TRUE(gone);
    EXPECT_EQ(rows.back()[2], "25") << "values again after the return";
    // The expected summary is derived from the file itself: a row with 25 was answered, any other
    // counts as missed. The mean must stay 25, so missed samples may not enter it as zeros.
    long long answered = 0, missed = 0;
    for (std::size_t i = 1; i < rows.size(); ++i)
        (rows[i][2] == "25" ? answered : missed) += 1;
    EXPECT_GT(missed, 0);
    EXPECT_EQ(SummaryOf(watch.err(), 1, "ch1"), Samples(answered, "25", missed)) << watch.err();
}

TEST_F(Watch, CtrlCEndsWithTheSummary) {
    Child watch({"-p", sim->link(), "watch", "--interval", "0.05", "--json"});
    ASSERT_TRUE(WaitFor([&] { return Lines(watch.out()).size() >= 3; }));
    watch.Interrupt();
    EXPECT_EQ(watch.Wait(10s), 0);
    auto lines = Lines(watch.out());
    ASSERT_FALSE(lines.empty());
    // JSON Lines: a line a sample, then the summary.
    const auto summary = nlohmann::json::parse(lines.back());
    // The summary is taken off, so the lines left are samples and their number is the expected
    // count.
    lines.pop_back();
    for (const std::string& line : lines) {
        const auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j.at("ch1"), 25.0);
        EXPECT_EQ(j.at("ch2"), 25.3);
        EXPECT_EQ(j.at("address"), 1);
        EXPECT_TRUE(j.at("error").is_null());
    }
    const auto n = static_cast<long long>(lines.size());
    EXPECT_EQ(SummaryOf(watch.err(), 1, "ch1"), Samples(n, "25")) << watch.err();
    EXPECT_EQ(SummaryOf(watch.err(), 1, "ch2"), Samples(n, "25.3")) << watch.err();
    const auto& values = summary.at("summary");
    ASSERT_EQ(values.size(), 2u) << summary;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double expected = i == 0 ? 25.0 : 25.3;
        EXPECT_EQ(values[i].at("address"), 1);
        EXPECT_EQ(values[i].at("value"), i == 0 ? "ch1" : "ch2");
        EXPECT_EQ(values[i].at("count"), n);
        EXPECT_EQ(values[i].at("min"), expected);
        // The mean comes from a sum of floating-point values and may be off in the last digits;
        // minimum and maximum are samples themselves and are compared exactly.
        EXPECT_NEAR(values[i].at("mean").get<double>(), expected, 1e-9);
        EXPECT_EQ(values[i].at("max"), expected);
        EXPECT_EQ(values[i].at("missed"), 0);
    }
}

// A hang-up (the terminal closed, the SSH session gone) ends watch as SIGTERM does: with
// the summary, and the port's lock removed.
TEST_F(Watch, SighupEndsItAsSigtermDoes) {
    std::signal(SIGHUP, SIG_DFL); // not ignored in the child, as under nohup
    char real[PATH_MAX];
    ASSERT_NE(::realpath(sim->link().c_str(), real), nullptr);
    // The lock may be named after the link or after the device it points to, so either file counts
    // as locked. The real path is resolved while the simulator is running.
    const std::vector<std::string> locks{LockFilePath(sim->link()), LockFilePath(real)};
    const auto locked = [&] {
        return std::any_of(locks.begin(), locks.end(),
                           [](const std::string& l) { return ::access(l.c_str(), F_OK) == 0; });
    };
    Child watch({"-p", sim->link(), "watch", "ch1", "--interval", "0.05"});
    ASSERT_TRUE(WaitFor([&] { return Lines(watch.out()).size() >= 2; })) << watch.err();
    // Shows that these paths do find the lock. Without it the check after the exit would also pass
    // on a wrong path.
    EXPECT_TRUE(locked());
    watch.Signal(SIGHUP);
    EXPECT_EQ(watch.Wait(10s), 0);
    const auto n = static_cast<long long>(Lines(watch.out()).size());
    EXPECT_EQ(SummaryOf(watch.err(), 1, "ch1"), Samples(n, "25")) << watch.err();
    EXPECT_FALSE(locked()) << "the lock is removed";
}

// The N-th sample ends the run at once; --duration ends it on time, not at the next tick.
TEST_F(Watch, CountAndDurationEndWithoutWaitingAnotherInterval) {
    const auto start = std::chrono::steady_clock::now();
    // The interval is far longer than the 30 s allowed, so a run that waited for its next tick
    // before ending would fail.
    Child count({"-p", sim->link(), "watch", "ch1", "--count", "1", "--interval", "60"});
    EXPECT_EQ(count.Wait(30s), 0) << count.err();
    EXPECT_EQ(Lines(count.out()).size(), 1u);
    const auto second = std::chrono::steady_clock::now();
    Child duration({"-p", sim->link(), "watch", "ch1", "--duration", "1", "--interval", "60"});
    EXPECT_EQ(duration.Wait(30s), 0) << duration.err();
    EXPECT_GE(std::chrono::steady_clock::now() - second, 1s) << "not before its time";
    // The first sample is taken at the start and the next would be due after 60 s, so one second
    // holds just one.
    EXPECT_EQ(Lines(duration.out()).size(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

// Text values and codes without a name are answers; a sensor error is none. The CSV on
// stdout with --csv -.
TEST_F(Watch, TextsAndCodesAreAnswersAndTheCsvCanGoToStdout) {
    // Gives the parity setting a code that has no name. It stays in the simulator, so the --json
    // run further down reads it too.
    Child raw({"-p", sim->link(), "raw", "write", "0x0023=7"});
    ASSERT_EQ(raw.Wait(), 0) << raw.err();
    Child csv({"-p", sim->link(), "watch", "baud", "stop-bits", "parity", "--interval", "0",
               "--count", "2", "--csv", "-"});
    ASSERT_EQ(csv.Wait(), 0) << csv.err();
    const auto rows = ParseCsv(csv.out());
    ASSERT_EQ(rows.size(), 3u) << csv.out();
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "address", "baud", "stop-bits", "parity",
                                                 "error"}));
    // The time cell is skipped because it varies; the rest of the row is compared as a whole.
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(std::vector<std::string>(rows[i].begin() + 1, rows[i].end()),
                  (std::vector<std::string>{"1", "9600", "1", "code 7", ""}));
    // The texts count as two answered samples but have no minimum, mean or maximum, hence "-".
    // Baud is a number and has them.
    EXPECT_EQ(SummaryOf(csv.err(), 1, "stop-bits"), Samples(2, "-")) << csv.err();
    EXPECT_EQ(SummaryOf(csv.err(), 1, "parity"), Samples(2, "-")) << csv.err();
    EXPECT_EQ(SummaryOf(csv.err(), 1, "baud"), Samples(2, "9600")) << csv.err();

    ASSERT_TRUE(sim->SetFaults("--sentinel")) << sim->Log();
    Child json({"-p", sim->link(), "watch", "ch1", "parity", "--count", "1", "--json"});
    ASSERT_EQ(json.Wait(), 0) << json.err();
    const auto lines = Lines(json.out());
    ASSERT_EQ(lines.size(), 2u) << json.out();
    // In the same sample ch1 is null because of the sensor error while parity keeps its answer, so
    // one bad value does not blank the others. The second line is the summary.
    EXPECT_EQ(nlohmann::json::parse(lines[0]).at("ch1"), nullptr);
    EXPECT_EQ(nlohmann::json::parse(lines[0]).at("parity"),
              nlohmann::json::parse(R"({"code": 7})"));
    EXPECT_EQ(nlohmann::json::parse(lines[0]).at("error"), "sensor error");
    EXPECT_EQ(SummaryOf(json.err(), 1, "ch1"), Samples(0, "-", 1)) << json.err();
}

// A row a sample, on stdout and in the file, at once: a run that is killed, and so
// flushes nothing more, has printed them all.
TEST_F(Watch, EverySampleIsOutAtOnce) {
    // The three lines are due at 0, 0.5 and 1 s, and the wait below allows 1 + 2 + 2 = 5 s. They
    // are few and short, so output held back in a buffer would not show up within that time.
    constexpr std::size_t kLines = 3;
    constexpr auto kInterval = 500ms;
    Child watch({"-p", sim->link(), "watch", "ch1", "--interval", "0.5", "--csv", Csv()});
    // The first sample comes at once, the third two intervals later; a few intervals
    // more, and the time a loaded machine takes to start the process.
    ASSERT_TRUE(WaitFor([&] { return Lines(watch.out()).size() >= kLines; },
                        2 * kInterval + 4 * kInterval + 2s))
        << "stdout: " << watch.out() << "\nstderr: " << watch.err();
    // SIGKILL cannot be handled, so nothing is flushed on the way out.
    watch.Signal(SIGKILL);
    watch.Wait(10s);
    const auto rows = ParseCsv(ReadWhole(Csv()));
    // The wait watched stdout only; the file must hold the same samples by then.
    ASSERT_GE(rows.size(), kLines + 1) << "a header and a row a sample";
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i][2], "25");
}

} // namespace
