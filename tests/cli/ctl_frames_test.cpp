// tm60ctl's requests on the wire, command by command, against a recorded list: a change
// inside the tool must not change one byte it sends. The simulator logs every request it
// receives. With TM60_RECORD_FRAMES set to a file, the test writes the list there instead.
#include "tests/cli/ctl_run.h"
#include "tests/support/sim_process.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <thread>

namespace {

// Each row starts its own simulator. The name is both the test's suffix and the key of its section
// in the recorded list, so names must be unique, and a renamed row no longer finds its requests.
struct FrameCase {
    const char* name;
    std::vector<std::string> sim; // the simulator's options
    std::vector<std::string> args;
    std::string input; // stdin
};

// The requests in the simulator's log, one line each.
std::string Requests(const std::string& log) {
    std::string out;
    const std::string tag = "tm60-sim: request ";
    // The search resumes after the tag just found and stops when find gives npos. A last line
    // without a newline is still taken whole, because substr cuts an oversized count to the end of
    // the log.
    for (std::size_t at = 0; (at = log.find(tag, at)) != std::string::npos;) {
        at += tag.size();
        out += log.substr(at, log.find('\n', at) - at) + "\n";
    }
    return out;
}

// The recorded list: "== name" lines, each followed by its requests.
std::map<std::string, std::string> Recorded() {
    // A list that cannot be opened gives no lines and so an empty map; each case then fails as not
    // recorded.
    std::ifstream in(TM60_FRAMES_PATH);
    std::map<std::string, std::string> out;
    std::string name;
    for (std::string line; std::getline(in, line);) {
        // With position 0, rfind matches only at the start of the line: "== Restart" opens the
        // section "Restart".
        if (line.rfind("== ", 0) == 0) {
            name = line.substr(3);
            // The bare lookup creates the entry, so a command recorded without requests is found
            // as an empty string and not taken for a missing one.
            out[name];
        } else if (!name.empty())
            out[name] += line + "\n";
    }
    return out;
}

// Restore and RestoreLine feed this same text, so a difference between their requests comes from
// --line-settings alone.
const std::string kBackup =
    R"({"format": "tm60-backup/1", "model": "N", "settings": {"address": 7, "baud": 19200,
 "stop-bits": 2, "parity": "even", "offset1": 0.25, "offset2": -1.5, "b1": 3950,
 "b2": 40000}})";

// Simulator options, which must name the same model as the row's own -m. They stay above kCases
// because objects in one file are initialised in order of definition and the rows copy them.
const std::vector<std::string> kD{"--model", "D"}, kK{"--model", "K"}, kP{"--model", "P"};

// clang-format off
const FrameCase kCases[] = {
    {"ReadAll",            {}, {"read"}, ""},
    {"ReadAllN",           {}, {"-m", "N", "read"}, ""},
    {"ReadAllNFine",       {}, {"-m", "N", "--fine", "read"}, ""},
    {"ReadAllD",           kD, {"-m", "D", "read"}, ""},
    {"ReadAllH",           {"--model", "H"}, {"-m", "H", "read"}, ""},
    {"ReadAllP",           kP, {"-m", "P", "read"}, ""},
    {"ReadAllK",           kK, {"-m", "K", "read"}, ""},
    {"ReadNamed",          {}, {"-m", "N", "read", "ntc2", "ch1", "b1", "id"}, ""},
    {"ReadAtAddressZero",  {}, {"-a", "0", "read", "ch1", "ch2"}, ""},
    {"ReadAtAddress9",     {"--address", "9"}, {"-a", "9", "read", "address"}, ""},
    {"WriteAddress",       {}, {"write", "address=5"}, ""},
    {"WriteLine",          {}, {"write", "baud=19200", "stop-bits=2", "parity=even"}, ""},
    {"WriteSensorD",       kD, {"-m", "D", "write", "sensor=SHT3x", "update-speed=100"}, ""},
    {"WriteSensorK",       kK, {"-m", "K", "write", "sensor=J"}, ""},
    {"WriteOffsets",       {}, {"-m", "N", "write", "offset1=0.5", "offset2=-1.25"}, ""},
    {"WriteOffsetsP",      kP, {"-m", "P", "write", "offset1=1.5", "offset2=-3276.8"}, ""},
    {"WriteBValues",       {}, {"-m", "N", "write", "b1=3950", "b2=40000"}, ""},
    {"WriteAtAddressZero", {}, {"-a", "0", "-m", "N", "write", "b1=3950"}, ""},
    {"Restart",            {}, {"restart"}, ""},
    {"ResetComm",          {}, {"reset-comm"}, ""},
    {"BackupN",            {}, {"-m", "N", "backup", "-"}, ""},
    {"BackupK",            kK, {"-m", "K", "backup", "-"}, ""},
    {"Restore",            {}, {"-m", "N", "restore", "-"}, kBackup},
    {"RestoreLine",        {}, {"-m", "N", "restore", "--line-settings", "-"}, kBackup},
    {"Watch",              {}, {"watch", "--count", "2", "--interval", "0"}, ""},
    {"WatchNamed",         {}, {"-m", "N", "watch", "ch1", "ntc1", "--count", "1"}, ""},
    {"ScanAddressZero",    {}, {"scan", "--bauds", "9600"}, ""},
    {"ScanAddresses",      {}, {"scan", "--bauds", "9600", "--addresses", "1-3"}, ""},
    {"Names",              {}, {"names"}, ""},
};
// clang-format on

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class CtlFrames : public testing::TestWithParam<FrameCase> {};

// The exit status of tm60ctl is not looked at: a case passes or fails by the logged requests
// alone, their order and number included. That is why --retries 0 is given, as a repeated request
// would change the list.
TEST_P(CtlFrames, AreTheRecordedOnes) {
    const FrameCase& c = GetParam();
    SimProcess sim(c.sim, 0);
    ASSERT_TRUE(sim.running());
    std::vector<std::string> args = c.args;
    // scan takes its ports by --ports.
    if (args.front() == "scan")
        args.insert(args.end(), {"--ports", sim.link(), "--timeout", "1500"});
    else
        args.insert(args.begin(), {"-p", sim.link(), "--timeout", "1500", "--retries", "0"});
    RunCtl(args, c.input);
    // The simulator logs a request as it reads it; tm60ctl has read every answer.
    const std::string sent = Requests(sim.Log());
    if (const char* record = std::getenv("TM60_RECORD_FRAMES")) {
        // Each case opens the file anew, hence the append mode. Start from a missing or empty
        // file: Recorded() joins sections of the same name, so recording twice into one file would
        // double the requests.
        std::ofstream(record, std::ios::app) << "== " << c.name << "\n" << sent;
        return;
    }
    const auto recorded = Recorded();
    const auto it = recorded.find(c.name);
    // This has to be an ASSERT, since the next line dereferences the iterator.
    ASSERT_NE(it, recorded.end()) << "not recorded; sent:\n" << sent;
    EXPECT_EQ(sent, it->second);
}

INSTANTIATE_TEST_SUITE_P(Commands, CtlFrames, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FrameCase>& info) {
                             // gtest accepts only letters, digits and underscores here, which
                             // limits the names in kCases.
                             return std::string(info.param.name);
                         });

} // namespace
