// tm60ctl as a user types it, against tm60-sim over a pseudo-terminal and over Modbus
// TCP: every command, every value under each model, the sentinel, each exit status with
// the simulator's faults, refused writes and restores that send nothing.
#include "protocol/values.h"
#include "tests/cli/ctl_run.h"
#include "tests/support/ctl_child.h"
#include "tests/support/module_baud_codes.h"
#include "tests/support/pty_pair.h"
#include "tests/support/sim_process.h"

#include <cstdio>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace {

using json = nlohmann::json;

// How many requests the simulator has seen.
int Requests(const SimProcess& sim) {
    // The count is taken from the log text, so it covers everything since the simulator started.
    // Tests compare a count taken before a step with one taken after it.
    const std::string log = sim.Log();
    int n = 0;
    // Each match is found from the place the last one left off. The step of one character is what
    // gets past a match; without it the same word would be found forever.
    for (std::size_t at = 0; (at = log.find("request", at)) != std::string::npos; ++at)
        ++n;
    return n;
}

// The simulator over a pty, and over Modbus TCP on a free port.
class Ctl : public testing::TestWithParam<bool> {
protected:
    // A second call in one test replaces the simulator, so its registers, address and log start
    // afresh. It returns void because GoogleTest's ASSERT macros need that.
    void Start(std::vector<std::string> args = {}) {
        // Port 0 lets the system pick a free port, which is why the number has to be fetched from
        // the log below. The TCP side is started for the pty runs as well.
        args.insert(args.end(), {"--tcp", "127.0.0.1:0"});
        // The old simulator goes and the old port is cleared before the new one starts. The loop
        // below runs only while tcpPort is empty, so a port left over would be taken for the new
        // one.
        sim.reset();
        tcpPort.clear();
        sim = std::make_unique<SimProcess>(args, 0);
        ASSERT_TRUE(sim->running());
        // Up to 200 looks at the log, 10 ms apart, so about 2 s for the simulator to report its
        // port.
        for (int i = 0; i < 200 && tcpPort.empty(); ++i) {
            const std::string log = sim->Log();
            const auto at = log.find("Modbus TCP on 127.0.0.1:");
            if (at != std::string::npos)
                tcpPort = log.substr(at + 24, log.find('\n', at) - at - 24);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Also fails the pty runs when the TCP port never shows up, with the simulator's log as
        // the reason.
        ASSERT_FALSE(tcpPort.empty()) << sim->Log();
    }
    // Switches the simulator's faults and waits until it has taken them.
    void Faults(const std::string& flags) { ASSERT_TRUE(sim->SetFaults(flags)) << sim->Log(); }
    // The parameter picks the transport: true is the TCP address, false the simulator's pty link.
    // It reads sim and tcpPort, so Start has to come first.
    std::string Port() const { return GetParam() ? "tcp://127.0.0.1:" + tcpPort : sim->link(); }
    // Runs tm60ctl against the current simulator. The port and a 300 ms timeout go before the
    // caller's arguments, so those may begin with further global options such as --retries and
    // then name the command. The input is for commands given "-" as their file.
    CtlRun On(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), {"-p", Port(), "--timeout", "300"});
        return RunCtl(args, input);
    }

    // Null until Start; Port and On use it without a check.
    std::unique_ptr<SimProcess> sim;
    // Kept as text, since it is only ever joined into an address. Empty means not yet known.
    std::string tcpPort;
};

// Gives the two runs of a test readable endings, Pty and Tcp, in place of an index.
std::string TransportName(const testing::TestParamInfo<bool>& info) {
    return info.param ? "Tcp" : "Pty";
}

// Every value a model offers, each with the simulator's own value.
TEST_P(Ctl, ReadsEveryValueOfEachModel) {
    // The values listed are compared one by one; they need not be all the model has, because the
    // full set of names is checked separately against protocol::Values.
    struct Expect {
        const char* model;
        json values;
    };
    const Expect rows[] = {
        {"N",
         {{"ch1", 25.0},
          {"ch2", 25.3},
          {"module-temp", 26.8},
          {"address", 1},
          {"baud", 9600},
          {"stop-bits", "1"},
          {"parity", "none"},
          {"offset1", 0.0},
          {"offset2", -0.2},
          {"b1", 3950},
          {"b2", 3950},
          {"ntc1", 10000},
          {"ntc2", 10050}}},
        {"D", {{"sensor", "SHT3x"}, {"update-speed", 1}, {"offset2", -0.2}}},
        {"H", {{"sensor", "SHT4x"}, {"update-speed", 1}}},
        {"P", {{"sensor", "PT100"}, {"offset2", -0.2}}},
        {"K", {{"sensor", "K"}, {"module-temp", 26.8}, {"offset2", -0.2}}},
    };
    for (const Expect& row : rows) {
        SCOPED_TRACE(row.model);
        // A new simulator for each model, and the same letter is given to both sides, so the tool
        // asks for what the simulated module has.
        Start({"--model", row.model});
        const CtlRun r = On({"-m", row.model, "read", "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        const json got = json::parse(r.out);
        // Two lists of names: what the tool printed and what the table says this model offers.
        // They are sorted and compared whole, so a value too many fails just as a missing one
        // does.
        std::vector<std::string> keys, offered;
        for (auto it = got.begin(); it != got.end(); ++it)
            keys.push_back(it.key());
        // Which model has which value is checked against the register map in values_test.
        const int model = protocol::ModelIndexOfLetter(row.model).value();
        for (const protocol::ValueInfo& v : protocol::Values())
            if (protocol::OfferedBy(v, model, false))
                offered.push_back(v.name);
        std::sort(keys.begin(), keys.end());
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ(keys, offered);
        // Walks the expected values, not the printed ones. at() throws if a name is absent, which
        // ends the test with the name in the message.
        for (auto it = row.values.begin(); it != row.values.end(); ++it)
            EXPECT_EQ(got.at(it.key()), it.value()) << it.key();
        // The ID has no expected number here; only its type is checked.
        EXPECT_TRUE(got.at("id").is_number_integer());
    }
}

TEST_P(Ctl, PlainOutputAndTheValuesEveryModelHas) {
    Start();
    // Asked for as ch1, parity, ch2 but printed as ch1, ch2, parity: the output order is the
    // tool's own, not that of the command line. Numbers are padded so that the units line up, and
    // a value without a unit ends its line without trailing blanks.
    const CtlRun r = On({"read", "ch1", "parity", "ch2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ch1     25   °C\nch2     25.3 °C\nparity  none\n");
    // Without names and without -m the command still succeeds and leaves out what depends on the
    // model, where a name given outright would be refused.
    const CtlRun all = On({"read", "--json"});
    ASSERT_EQ(all.status, 0) << all.err;
    const json got = json::parse(all.out);
    EXPECT_FALSE(got.contains("b1")) << "only TM60N has B values";
    EXPECT_FALSE(got.contains("offset1")) << "its register depends on the model";
    EXPECT_TRUE(got.contains("parity"));
}

TEST_P(Ctl, SentinelIsErrorOrNull) {
    Start({"--sentinel"});
    // A sentinel is a reading the module did deliver, so the exit status stays 0 and the word
    // error stands in place of the number and its unit.
    const CtlRun plain = On({"read", "ch1", "module-temp"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "ch1          error\nmodule-temp  error\n");
    // The fine registers carry the sentinel too, and JSON shows it as null so that a consumer
    // cannot take it for a temperature.
    const CtlRun j = On({"--fine", "-m", "N", "read", "ch1", "ch2", "--json"});
    EXPECT_EQ(j.out, "{\"ch1\":null,\"ch2\":null}\n");
}

// -2048, the sentinel, is -204.8 degrees in a 0.1 degree register and -20.48 in a 0.01
// one; a type K thermocouple reads down to -270, a TM60N's fine register to -327.68.
TEST_P(Ctl, ReadingsBelowTheSentinelAreTemperatures) {
    // In tenths, -250 is the register value -2500 and -204.8 is exactly -2048. Only equality may
    // count as the sentinel: a test for "at or below -2048" would turn the valid -250 into an
    // error.
    Start({"--model", "K", "--ch1", "-250", "--ch2", "-204.8"});
    const CtlRun k = On({"-m", "K", "read", "ch1", "ch2", "--json"});
    ASSERT_EQ(k.status, 0) << k.err;
    EXPECT_EQ(json::parse(k.out), json::parse(R"({"ch1": -250.0, "ch2": null})"));
    const CtlRun plain = On({"-m", "K", "read", "ch1", "ch2"});
    EXPECT_EQ(plain.out, "ch1  -250  °C\nch2  error\n");

    // The same pair of register values in hundredths: -25 is -2500, a reading, and -20.48 is
    // -2048, the sentinel.
    Start({"--ch1", "-25", "--ch2", "-20.48"});
    const CtlRun fine = On({"-m", "N", "--fine", "read", "ch1", "ch2", "--json"});
    ASSERT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(json::parse(fine.out), json::parse(R"({"ch1": -25.0, "ch2": null})"));
}

TEST_P(Ctl, FineTemperatures) {
    Start();
    const CtlRun r = On({"-m", "N", "--fine", "read", "ch1", "ch2", "--json"});
    EXPECT_EQ(r.out, "{\"ch1\":25.0,\"ch2\":25.3}\n") << r.err;
    // The model is known here but lacks the register, so the message names the model and the
    // option that together rule the value out.
    const CtlRun p = On({"-m", "P", "--fine", "read", "ch1"});
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find("ch1 does not exist on the TM60P (with --fine)"), std::string::npos);
    // Without names: every value, the temperatures from their fine registers.
    const CtlRun all = On({"-m", "N", "--fine", "read", "--json"});
    ASSERT_EQ(all.status, 0) << all.err;
    const json got = json::parse(all.out);
    EXPECT_EQ(got.at("ch1"), 25.0);
    EXPECT_EQ(got.at("ch2"), 25.3);
    EXPECT_TRUE(got.contains("offset1")) << all.out;
    // Without a model the fine registers may not exist: nothing is sent.
    const int before = Requests(*sim);
    // The first list spells out its type so that the compiler can deduce the element type for the
    // bare braces after it. The cases are no model for read, no model for watch, and a model
    // without such registers.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--fine", "read"},
                                                 {"--fine", "watch", "--count", "1"},
                                                 {"-m", "K", "--fine", "read"}}) {
        const CtlRun r = On(args);
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_NE(r.err.find("0.01 degree registers"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Requests(*sim), before);
}

// One simulator fault and what the user gets from it: the exit status and a part of the message on
// stderr.
struct Fault {
    const char* flags;
    int status;
    const char* message;
};

TEST_P(Ctl, ExitStatusOfEachFault) {
    // Status 1 stands for no usable answer, whether silence or damaged frames. Status 3 is for a
    // module that did answer but refused with a Modbus exception.
    const Fault faults[] = {
        {"--silent", 1, "no answer from address 1 on "},
        {"--bad-crc", 1, "only answers with a bad CRC"},
        {"--exception 2", 3, "answered with an exception: illegal data address"},
    };
    // One simulator serves all the faults, which are switched while it runs. The last read can
    // therefore show that the same module answers again once they are gone.
    Start();
    for (const Fault& f : faults) {
        if (GetParam() && std::string(f.flags) == "--bad-crc")
            continue; // Modbus TCP has no CRC
        SCOPED_TRACE(f.flags);
        Faults(f.flags);
        // With one retry, the read meets the fault twice before it gives up, so the message has to
        // describe the whole attempt.
        const CtlRun r = On({"--retries", "1", "read", "ch1"});
        EXPECT_EQ(r.status, f.status) << r.err;
        EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
        // stdout stays empty on failure, so a script that reads it never sees half a result.
        EXPECT_TRUE(r.out.empty());
        // The write must end with the same status as the read, and even with --json it prints no
        // empty object.
        const CtlRun w = On({"--retries", "0", "write", "parity=odd", "--json"});
        EXPECT_EQ(w.status, f.status) << w.err;
        EXPECT_EQ(w.out, "") << "nothing written, nothing reported";
    }
    // Empty flags switch the faults off. Without this the read below would still meet the
    // exception.
    Faults("");
    const CtlRun ok = On({"read", "ch1"});
    EXPECT_EQ(ok.status, 0) << ok.err;
}

TEST_P(Ctl, WriteReadsBackAndABadValueSendsNothing) {
    Start();
    // 40000 does not fit a signed 16-bit number, where it would come back as -25536, so b1 has to
    // be handled as unsigned; -1.25 beside it needs a signed register. The output again follows
    // the tool's order, with offset2 ahead of b1.
    const CtlRun w = On({"-m", "N", "write", "offset1=0.5", "b1=40000", "offset2=-1.25"});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.out, "offset1  0.5   °C\noffset2  -1.25 °C\nb1       40000\n");
    // A separate run reads the values again, so the result does not rest on what the write itself
    // reported.
    EXPECT_EQ(On({"-m", "N", "read", "offset1", "b1", "--json"}).out,
              "{\"offset1\":0.5,\"b1\":40000}\n");

    // Counted after the good write; from here on the number must not move.
    const int before = Requests(*sim);
    // Text that is no number, an offset out of range, a rate the tool does not offer, addresses on
    // either side of 1 to 247, an unknown parity, an unknown name, and a name with no value.
    for (const char* bad : {"offset1=abc", "offset1=400", "baud=43000", "address=0", "address=248",
                            "parity=mark", "nosuch=1", "offset1"}) {
        SCOPED_TRACE(bad);
        // The good setting comes first on purpose in each case: if the tool sent settings while
        // still checking the rest, b1 would already be 3950 when the bad one is found.
        const CtlRun r = On({"-m", "N", "write", "b1=3950", bad});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Requests(*sim), before) << "no frame reached the simulator";
    // Still 40000 from the first write, so none of the refused commands changed it.
    EXPECT_EQ(On({"-m", "N", "read", "b1"}).out, "b1  40000\n");
}

TEST_P(Ctl, ANewAddressIsReadBackThere) {
    Start();
    // The new address holds as soon as it is written, so a read-back sent to the old one would get
    // no answer and a good write would look like a failure.
    const CtlRun w = On({"-m", "N", "write", "address=7", "offset1=1"});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.out, "address  7\noffset1  1 °C\n");
    EXPECT_EQ(On({"-a", "7", "read", "address"}).out, "address  7\n");
    // The old address is silent now, hence status 1. No retries, as each would only wait out
    // another timeout.
    EXPECT_EQ(On({"-a", "1", "--retries", "0", "read", "address"}).status, 1);
    EXPECT_EQ(On({"-a", "0", "read", "address"}).out, "address  7\n") << "0 reaches the module";
}

TEST_P(Ctl, LineSettingsWaitForTheRestart) {
    Start();
    // The registers take the new codes at once, while the line itself keeps its old settings until
    // a restart. That is why the read below still gets an answer with the default settings and
    // already shows the new values.
    const CtlRun w = On({"write", "baud=19200", "parity=even"});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_NE(w.err.find("take effect at the module's next restart"), std::string::npos);
    EXPECT_EQ(On({"read", "baud", "parity"}).out, "baud    19200 baud\nparity  even\n");
    // The restart command goes out at the old settings as well. Nothing is read after it, because
    // On passes no rate or parity to match the new ones.
    const CtlRun r = On({"restart"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "restarted\n");
}

TEST_P(Ctl, ReadBackThatDiffers) {
    Start({"--ignore-writes"});
    // The simulator accepts the write but keeps the old value. Only the read-back can reveal this,
    // and status 4 keeps it apart from a refused command (2) and a missing answer (1).
    const CtlRun w = On({"-m", "N", "write", "offset1=2"});
    EXPECT_EQ(w.status, 4);
    EXPECT_NE(w.err.find("offset1 reads back as 0"), std::string::npos) << w.err;
    // The module holds a new line setting's code at once.
    const CtlRun line = On({"write", "baud=19200"});
    EXPECT_EQ(line.status, 4);
    EXPECT_NE(line.err.find("baud reads back as 9600"), std::string::npos) << line.err;
    // A restore goes through the same check. The backup comes from stdin, and --line-settings is
    // needed for parity to be written at all.
    const CtlRun restored =
        On({"restore", "--line-settings", "-"},
           "{\"format\": \"tm60-backup/1\", \"settings\": {\"parity\": \"even\"}}");
    EXPECT_EQ(restored.status, 4);
    EXPECT_NE(restored.err.find("parity reads back as none"), std::string::npos) << restored.err;
}

TEST_P(Ctl, CommunicationResetJustAfterPowerUp) {
    // The reset has to follow the start directly, since the module takes it only within 2 s of
    // power-up. Address 3 differs from the one a reset sets, so the change can be seen.
    Start({"--baud", "9600", "--address", "3"});
    const CtlRun r = On({"-a", "3", "reset-comm"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The module answers at address 1 with the default line settings, so the reset took effect and
    // was not merely echoed.
    EXPECT_EQ(On({"-a", "1", "read", "address"}).out, "address  1\n");
}

TEST_P(Ctl, BackupAndRestore) {
    Start({"--model", "K"});
    // The file lives in the simulator's own directory, so the pty and TCP runs do not overwrite
    // each other's.
    const std::string file = sim->dir() + "/backup.json";
    const CtlRun b = On({"-m", "K", "backup", file});
    ASSERT_EQ(b.status, 0) << b.err;
    std::ifstream in(file);
    const json saved = json::parse(in);
    EXPECT_EQ(saved.at("format"), "tm60-backup/1");
    EXPECT_EQ(saved.at("model"), "K");
    EXPECT_EQ(saved.at("settings").at("sensor"), "K");
    EXPECT_FALSE(saved.at("settings").contains("ch1")) << "only settings";

    // Both settings are moved away from the saved ones first; otherwise a restore that did nothing
    // would pass.
    ASSERT_EQ(On({"-m", "K", "write", "sensor=J", "offset2=5"}).status, 0);
    const CtlRun r = On({"-m", "K", "restore", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(On({"-m", "K", "read", "sensor", "offset2"}).out, "sensor   K\noffset2  -0.2 °C\n");
    EXPECT_EQ(r.out.find("address"), std::string::npos) << "line settings only when asked";
    // No -m here, although sensor and offset2 depend on the model: the K saved in the file is
    // enough. A backup whose model is null is refused instead.
    const CtlRun all = On({"restore", "--line-settings", file});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("address"), std::string::npos);
}

TEST_P(Ctl, ABadBackupWritesNothing) {
    Start();
    // The text of a backup, and the part of the message that must appear. Messages about a certain
    // place carry its line number, so the newlines inside the texts matter.
    struct Bad {
        const char* text;
        const char* message;
    };
    // Some of these are valid JSON that a plain parse would let through or change: of two b1
    // entries it would keep one, and 1e400 is beyond what a double holds. 18446744073709551615 is
    // 2^64 - 1, too large for a signed 64-bit number.
    const Bad files[] = {
        {"{\"format\": \"tm60-backup/1\",\n \"settings\": {\n  \"offset1\": 999}}",
         "line 3: offset1 takes"},
        {"{\"format\": \"tm60-backup/1\",\n \"settings\": {\"nosuch\": 1}}",
         "line 2: unknown value \"nosuch\""},
        {"{\"format\": \"tm60-backup/2\", \"settings\": {}}", "\"format\" must be"},
        {"{\"format\": \"tm60-backup/1\", \"model\": \"P\", \"settings\": {}}",
         "the backup is of a TM60P, not a TM60N"},
        {"{\"format\": \"tm60-backup/1\",\n \"settings\": {\"ch1\": 1}}", "is not a setting"},
        {"not json", "line 1: not JSON"},
        {"{\"format\": \"tm60-backup/1\",\n \"settings\": {\n  \"offset1\": 1e400}}",
         "line 3: 1e400 is out of range"},
        {"1150e6111", "line 1: 1150e6111 is out of range"},
        {"{\"format\": \"tm60-backup/1\", \"id\": 18446744073709551615, \"settings\": {}}",
         "\"id\" must be a whole number"},
        {"{\"format\": \"tm60-backup/1\",\n \"settings\": {\"b1\": 1,\n \"b1\": 2}}",
         "line 3: \"b1\" is given twice"},
        {"{\"format\": \"tm60-backup/1\",\n \"settings\": {}}", "line 2: \"settings\" is empty"},
        {"{\"format\": \"tm60-backup/1\", \"settings\": {\"baud\": 9600}}",
         "only the address and line settings, which need --line-settings"},
        {"{\"format\": \"tm60-backup/1\", \"settings\": {\"b1\": {\"code\": 3}}}",
         "\"b1\" must be a number"},
    };
    // One count for all the files. A faulty backup is refused before the module is asked anything,
    // so not even a read may show up.
    const int before = Requests(*sim);
    for (const Bad& f : files) {
        SCOPED_TRACE(f.text);
        // The -m N matters for the file that names a P: the two models have to agree.
        const CtlRun r = On({"-m", "N", "restore", "-"}, f.text);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Requests(*sim), before);
    // For verify an empty backup would otherwise be a trap: with nothing to compare, any module
    // would match and the status would be 0.
    const CtlRun empty =
        On({"-m", "N", "verify", "-"}, "{\"format\": \"tm60-backup/1\", \"settings\": {}}");
    EXPECT_EQ(empty.status, 2) << "an empty backup is no module's settings";
    EXPECT_NE(empty.err.find("\"settings\" is empty"), std::string::npos) << empty.err;
}

// A whole-number setting takes whole numbers, an offset its register's steps, typed or in
// a backup; nothing is rounded, nothing sent.
TEST_P(Ctl, NumbersMeanWhatWasTyped) {
    Start();
    // A number as typed, tried once on the command line and once in a backup. The message is the
    // same for both, except that the backup's has the line number in front.
    struct Number {
        const char* model;
        const char* name;
        const char* number;
        const char* message;
    };
    // The step depends on the model: 0.05 is five steps of offset1 on an N, but half a step on a
    // P, where it is refused.
    const Number numbers[] = {
        {"N", "address", "1.5", "address takes whole numbers, not \"1.5\""},
        {"N", "b1", "3435.7", "b1 takes whole numbers"},
        {"D", "update-speed", "1.5", "update-speed takes whole numbers"},
        {"N", "baud", "9600.5", "baud takes 600, 1200"},
        {"N", "offset1", "0.005", "offset1 is set in steps of 0.01 °C"},
        {"P", "offset1", "0.05", "offset1 is set in steps of 0.1 °C"},
    };
    const int before = Requests(*sim);
    for (const Number& n : numbers) {
        SCOPED_TRACE(std::string(n.name) + "=" + n.number);
        // The model given changes from row to row while the simulator stays the same. That works
        // because the refusal comes before any contact with the module.
        const CtlRun w = On({"-m", n.model, "write", std::string(n.name) + "=" + n.number});
        EXPECT_EQ(w.status, 2);
        EXPECT_NE(w.err.find(n.message), std::string::npos) << w.err;
        const std::string backup =
            std::string("{\"format\": \"tm60-backup/1\",\n\"settings\": {\"") + n.name +
            "\": " + n.number + "}}";
        // --line-settings is needed for the rows with address and baud, so that the restore looks
        // at those values.
        const CtlRun r = On({"-m", n.model, "restore", "--line-settings", "-"}, backup);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("line 2: " + std::string(n.message)), std::string::npos) << r.err;
    }
    EXPECT_EQ(Requests(*sim), before) << "nothing sent";
    // The values the simulator started with, so nothing was rounded and written either.
    EXPECT_EQ(On({"-m", "N", "read", "address", "b1", "offset1"}).out,
              "address  1\noffset1  0    °C\nb1       3950\n");

    // 1.5 stop bits: no serial port here talks them, a gateway may.
    const std::string stop15 =
        "{\"format\": \"tm60-backup/1\", \"settings\": {\"stop-bits\": \"1.5\"}}";
    // Both ways of setting it are run first and judged afterwards, since the outcome depends on
    // the transport.
    const CtlRun w = On({"write", "stop-bits=1.5"});
    const CtlRun r = On({"restore", "--line-settings", "-"}, stop15);
    // Over TCP the tool does not drive the serial line itself, so both commands succeed and the
    // value reads back. The return keeps the serial checks below to the pty run.
    if (GetParam()) {
        EXPECT_EQ(w.status, 0) << w.err;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(On({"read", "stop-bits"}).out, "stop-bits  1.5\n");
        return;
    }
    for (const CtlRun& refused : {w, r}) {
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("tm60ctl cannot talk 1.5 stop bits on a serial port"),
                  std::string::npos)
            << refused.err;
    }
    // The refusals left the module at its old value.
    EXPECT_EQ(On({"read", "stop-bits"}).out, "stop-bits  1\n");
}

// A code the tool has no name for is saved as its code and goes back to the module it
// came from, never to another.
TEST_P(Ctl, ACodeWithoutANameGoesBackToItsModuleOnly) {
    Start();
    // raw write puts codes into the baud and parity registers directly, past the check of names
    // that the write command makes.
    ASSERT_EQ(On({"raw", "write", "0x001F=8", "0x0023=7"}).status, 0);
    const CtlRun read = On({"read", "baud", "parity"});
    EXPECT_EQ(read.out, "baud    code 8\nparity  code 7\n") << read.err;
    // In JSON such a value is an object with its code, so 8 cannot be mistaken for a rate of 8
    // baud. The backup uses the same form.
    EXPECT_EQ(On({"read", "baud", "parity", "--json"}).out,
              "{\"baud\":{\"code\":8},\"parity\":{\"code\":7}}\n");

    const std::string file = sim->dir() + "/codes.json";
    ASSERT_EQ(On({"-m", "N", "backup", file}).status, 0);
    std::ifstream in(file);
    const json saved = json::parse(in);
    EXPECT_EQ(saved.at("settings").at("baud"), json::parse(R"({"code": 8})"));
    EXPECT_EQ(saved.at("settings").at("parity"), json::parse(R"({"code": 7})"));
    // The file carries this module's ID, so the codes are accepted. verify then compares code with
    // code and finds no difference.
    for (const char* command : {"restore", "verify"}) {
        const CtlRun r = On({"-m", "N", command, "--line-settings", file});
        EXPECT_EQ(r.status, 0) << command << ": " << r.err;
    }
    EXPECT_EQ(On({"read", "baud", "parity"}).out, "baud    code 8\nparity  code 7\n");

    // The same file with another module's ID: nothing is written.
    json other = saved;
    // Flipping the lowest bit always gives a different whole number: 1000 becomes 1001, and 1001
    // becomes 1000.
    other["id"] = saved.at("id").get<long long>() ^ 1;
    // Counts only register writes to station 1: address 01, then function 06. Requests would count
    // reads as well, so it cannot show that nothing was written.
    const auto writes = [&] {
        const std::string log = sim->Log();
        int n = 0;
        for (std::size_t at = 0; (at = log.find("request 01 06", at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    const int written = writes();
    const CtlRun elsewhere = On({"-m", "N", "restore", "--line-settings", "-"}, other.dump());
    EXPECT_EQ(elsewhere.status, 2);
    EXPECT_NE(elsewhere.err.find("baud holds code 8, which tm60ctl has no name for; it is written "
                                 "back only to the module it was saved from"),
              std::string::npos)
        << elsewhere.err;
    EXPECT_EQ(writes(), written) << "nothing written";
    // Without an ID the file cannot show which module it came from, so it is refused like one from
    // another module.
    other.erase("id");
    EXPECT_EQ(On({"-m", "N", "restore", "--line-settings", "-"}, other.dump()).status, 2);
    EXPECT_EQ(writes(), written) << "nothing written";
}

// Without -m a model-dependent value is refused, and with -m a value the model lacks;
// either way nothing is sent.
TEST_P(Ctl, TheModelDecidesWhatIsAskedFor) {
    Start({"--model", "P"});
    // A command line and the part of the message it must produce. The message is only a pointer,
    // so the text it points to has to outlive the table.
    struct Refusal {
        std::vector<std::string> args;
        const char* message;
    };
    // Kept in a variable because three rows point into it; a temporary string would be gone before
    // the loop reads it.
    const std::string needs = "offset1 depends on the model: give -m N, D, H, P or K";
    // The simulator is a P, yet several rows say -m N or ask for b1: the tool trusts the option
    // and refuses without asking the module. In the last row the two b1 are not next to each
    // other, so comparing neighbours would miss them.
    const Refusal refusals[] = {
        {{"read", "offset1"}, needs.c_str()},
        {{"write", "offset1=1.5"}, needs.c_str()},
        {{"watch", "offset1", "--count", "1"}, needs.c_str()},
        {{"backup", "-"}, "depends on the model: give -m N, D, H, P or K"},
        {{"-m", "N", "write", "sensor=PT100"}, "sensor does not exist on the TM60N"},
        {{"-m", "N", "write", "update-speed=5"}, "update-speed does not exist on the TM60N"},
        {{"-m", "P", "write", "b1=3950"}, "b1 does not exist on the TM60P"},
        {{"-m", "N", "write", "b1=1", "b2=2", "b1=3"}, "b1 is given twice"},
    };
    const int before = Requests(*sim);
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.args[0] + " " + r.args[1]);
        const CtlRun run = On(r.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    }
    // A null model is what a backup taken without -m would know: nothing. With neither the file
    // nor the command line naming a model, the register of offset2 is unknown.
    const char* backup =
        "{\"format\": \"tm60-backup/1\", \"model\": null,\n \"settings\": {\"offset2\": 1}}";
    for (const char* command : {"restore", "verify"}) {
        const CtlRun run = On({command, "-"}, backup);
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_NE(run.err.find("line 2: offset2 depends on the model"), std::string::npos)
            << run.err;
    }
    EXPECT_EQ(Requests(*sim), before) << "nothing sent";
    // The same kind of value is read without trouble once -m is given.
    const CtlRun p = On({"-m", "P", "read", "offset2", "--json"});
    EXPECT_EQ(p.out, "{\"offset2\":-0.2}\n") << p.err;
}

TEST_P(Ctl, VerifyComparesAndWritesNothing) {
    Start();
    const std::string file = sim->dir() + "/golden.json";
    // The backup holds the starting values, against which both comparisons below are made.
    ASSERT_EQ(On({"-m", "N", "backup", file}).status, 0);
    const CtlRun same = On({"-m", "N", "verify", file});
    EXPECT_EQ(same.status, 0) << same.err;
    // No output and status 0 mean that everything matches, so a script can go by the status alone.
    EXPECT_EQ(same.out, "");
    ASSERT_EQ(On({"-m", "N", "write", "offset2=5", "b1=4000"}).status, 0);
    // Counts the frames with function 06 for station 1, because verify has to read and the total
    // number of requests will grow.
    const auto writes = [&] {
        const std::string log = sim->Log();
        int n = 0;
        for (std::size_t at = 0; (at = log.find("request 01 06", at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    // Both counts are taken after the settings were changed, so those writes are not charged to
    // verify.
    const int before = Requests(*sim), written = writes();
    const CtlRun differs = On({"-m", "N", "verify", file});
    EXPECT_EQ(differs.status, 4) << differs.err;
    // Only the values that differ are listed, each with both sides. Status 4 is the one a failed
    // read-back gives too.
    EXPECT_EQ(differs.out, "offset2  module 5 °C  backup -0.2 °C\n"
                           "b1       module 4000  backup 3950\n");
    const CtlRun j = On({"-m", "N", "verify", file, "--json"});
    EXPECT_EQ(j.status, 4);
    // Parsed before comparing, so the order of the keys and the spelling of the numbers, 5 or 5.0,
    // do not matter.
    EXPECT_EQ(json::parse(j.out), json::parse(R"({"offset2": {"module": 5.0, "backup": -0.2},
                                                  "b1": {"module": 4000, "backup": 3950}})"));
    EXPECT_EQ(writes(), written) << "verify writes nothing";
    // Shows that the module was really asked; otherwise a verify that sent nothing would pass the
    // check above.
    EXPECT_GT(Requests(*sim), before);
}

TEST_P(Ctl, RestartAndWriteInJson) {
    Start();
    const CtlRun r = On({"restart", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out), json::parse(R"({"restarted": true})"));
    // The write directly after the restart also shows that the module answers again by then.
    const CtlRun w = On({"-m", "N", "write", "b1=4100", "parity=odd", "--json"});
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(json::parse(w.out), json::parse(R"({"parity": "odd", "b1": 4100})"));
}

// Outside the 2 s after power-up the module echoes the reset and keeps its settings.
TEST_P(Ctl, CommunicationResetThatTheModuleDidNotTake) {
    Start({"--address", "3"});
    std::this_thread::sleep_for(std::chrono::milliseconds(2200)); // past the power-up window
    // The module's echo alone would look like success, so the tool has to find out whether the
    // settings changed. The result is status 4, and nothing on stdout that claims a reset.
    const CtlRun r = On({"-a", "3", "reset-comm"});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("the module kept its settings: send reset-comm within 2 s of power-up, "
                         "or use --wait"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    // The module is still at its old address.
    EXPECT_EQ(On({"-a", "3", "read", "address"}).out, "address  3\n");
}

TEST_P(Ctl, RawRegisters) {
    Start();
    // 250 and 253 are ch1 and ch2 in tenths of a degree, 25.0 and 25.3. raw shows the register as
    // it is, in decimal and in hex.
    const CtlRun r = On({"raw", "read", "0x0028", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0x0028  250    0x00FA\n0x0029  253    0x00FD\n");
    // 40 is 0x28, so decimal and hex name the same registers; the output uses hex for the address
    // in both cases.
    EXPECT_EQ(On({"raw", "read", "40", "2", "--json"}).out, "{\"0x0028\":250,\"0x0029\":253}\n");
    // Both notations mixed: 601 is 0x0259 and 0xFA is 250. The read of b1 and b2 below shows which
    // registers these are.
    const CtlRun w = On({"raw", "write", "0x0258=4000", "601=0xFA", "--json"});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.out, "{\"0x0258\":4000,\"0x0259\":250}\n");
    EXPECT_EQ(On({"-m", "N", "read", "b1", "b2"}).out, "b1  4000\nb2  250\n");

    const int before = Requests(*sim);
    // A value above 65535, an address above 0xFFFF, a register given twice, a count of zero, and
    // an address that is no number.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"raw", "write", "0x0258=70000"},
          {"raw", "write", "0x10000=1"},
          {"raw", "write", "0x25=1", "0x25=2"},
          {"raw", "read", "0x0028", "0"},
          {"raw", "read", "nine"}}) {
        SCOPED_TRACE(bad.back());
        EXPECT_EQ(On(bad).status, 2);
    }
    EXPECT_EQ(Requests(*sim), before) << "nothing sent";
}

TEST_P(Ctl, RawWriteReadsBack) {
    Start({"--ignore-writes"});
    // The register keeps 3950, which is 0x0F6E, while 4000, 0x0FA0, was sent. raw write makes the
    // same check as write, and reports in hex.
    const CtlRun w = On({"raw", "write", "0x0258=4000"});
    EXPECT_EQ(w.status, 4);
    EXPECT_NE(w.err.find("0x0258 reads back as 0x0F6E after writing 0x0FA0"), std::string::npos)
        << w.err;
}

// A new address that another module on the line answers at is refused.
TEST_P(Ctl, ANewAddressMustBeFree) {
    // The simulator plays two modules on one line. Moving the first to 7 would leave both
    // answering at the same address.
    Start({"--address", "3,7"});
    const int before = Requests(*sim);
    const CtlRun taken = On({"-a", "3", "write", "address=7"});
    EXPECT_EQ(taken.status, 2);
    EXPECT_NE(taken.err.find("address 7 is taken on this line"), std::string::npos) << taken.err;
    EXPECT_EQ(sim->Log().find("request 03 06"), std::string::npos) << "nothing written";
    // The probe goes to address 7. Its answer settles the matter, so there is no second request.
    EXPECT_EQ(Requests(*sim), before + 1) << "one probe";
    // Nothing answers at 5, and only that silence lets the write go ahead.
    const CtlRun free = On({"-a", "3", "write", "address=5"});
    EXPECT_EQ(free.status, 0) << free.err;
    EXPECT_EQ(On({"-a", "5", "read", "address"}).out, "address  5\n");
}

// A second module answers a request for the first: its answer is not taken, nothing is
// reported as read or written, and the station that answered is named.
TEST_P(Ctl, AnAnswerFromAnotherModuleIsNotTaken) {
    Start({"--address", "1,2", "--model", "N"});
    // Gives the second module a b1 of its own. If its answer were taken for the first module's,
    // 4000 would show up where 3950 belongs.
    ASSERT_EQ(On({"-m", "N", "-a", "2", "write", "b1=4000"}).status, 0);
    Faults("--other-answers");
    const CtlRun r = On({"--retries", "1", "-a", "1", "read", "ch1", "b1"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("only answers from station 2"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // The same holds for a write: an echo from station 2 does not confirm what was sent to station
    // 1.
    const CtlRun w = On({"--retries", "0", "-m", "N", "-a", "1", "write", "b2=4100"});
    EXPECT_EQ(w.status, 1) << w.err;
    EXPECT_EQ(w.out, "") << "nothing reported as written";
    Faults("");
    // Read with the fault off, so this is the first module's own answer.
    EXPECT_EQ(On({"-m", "N", "-a", "1", "read", "b1"}).out, "b1  3950\n")
        << "the first module's own";
}

// Runs each Ctl test twice, once over the pty (false) and once over TCP (true).
INSTANTIATE_TEST_SUITE_P(Transports, Ctl, testing::Bool(), TransportName);

// Writes a register value the way the simulator logs it, high byte first: 31 becomes "00 1F". The
// masks keep it to 16 bits, so five characters and the final zero fit the buffer.
std::string WordHex(int word) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", (word >> 8) & 0xFF, word & 0xFF);
    return text;
}

// Each rate goes out as the firmware's code for it, and after the restart the module
// (whose rate follows its own table of codes) answers at that rate and reads it back.
TEST(CtlBaudCodes, EachRateGoesOutAsTheModulesCode) {
    SimProcess sim({}, 0);
    ASSERT_TRUE(sim.running());
    // The rate the module talks at just now. Each round has to reach it at this rate before it can
    // set the next one.
    int at = 9600;
    for (const ModuleBaud& b : kModuleBauds) {
        SCOPED_TRACE(b.rate);
        const std::string rate = std::to_string(b.rate);
        // The rate is given for each call, since the module's changes as the test goes on. Without
        // retries each command sends its request once, and a wrong rate shows as a failure at
        // once.
        const auto on = [&](int baud, std::vector<std::string> args) {
            args.insert(args.begin(), {"-p", sim.link(), "-b", std::to_string(baud), "--timeout",
                                       "1000", "--retries", "0"});
            return RunCtl(args);
        };
        // Remembers where the log ends, so only what this write caused is searched. Otherwise an
        // earlier round's request could satisfy or spoil the checks.
        const std::size_t seen = sim.Log().size();
        const CtlRun w = on(at, {"write", "baud=" + rate});
        const std::string sent = sim.Log().substr(seen);
        // A rate without a code, or one the tool cannot use, must be refused before anything is
        // sent. The module keeps its rate, so `at` stays as it is.
        if (b.code == 0 || b.rate == kUnusableRate) {
            EXPECT_EQ(w.status, 2) << w.err;
            EXPECT_EQ(sent.find("request"), std::string::npos) << "nothing sent: " << sent;
            continue;
        }
        ASSERT_EQ(w.status, 0) << w.err;
        // Station 01, function 06, register 0x001F, then the code. The blank at the end makes the
        // code's last byte match in full.
        EXPECT_NE(sent.find("request 01 06 00 1F " + WordHex(b.code) + " "), std::string::npos)
            << sent;
        // Sent at the old rate, which holds until this restart; the read after it already uses the
        // new one.
        ASSERT_EQ(on(at, {"restart"}).status, 0);
        const CtlRun r = on(b.rate, {"read", "baud", "--json"});
        ASSERT_EQ(r.status, 0) << "no answer at " << rate << ": " << r.err;
        EXPECT_EQ(r.out, "{\"baud\":" + rate + "}\n");
        at = b.rate;
    }
}

// The parity the tool sets, as the simulator reads it on its side of the pty: only the
// module's own parity is answered.
TEST(CtlParity, OnlyTheModulesParityIsAnswered) {
    // The parity of the module, the parity the tool is told to use, and whether an answer is
    // expected.
    struct Row {
        const char* module;
        const char* asked;
        bool answered;
    };
    // Rows with the same module parity stand together, because a new simulator is started only
    // when that parity changes.
    const Row rows[] = {
        {"odd", "odd", true},   {"odd", "even", false}, {"odd", "none", false},
        {"even", "even", true}, {"even", "odd", false}, {"none", "even", false},
        {"none", "odd", false},
    };
    std::unique_ptr<SimProcess> sim;
    std::string module;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.module) + " asked " + row.asked);
        if (module != row.module) {
            sim = std::make_unique<SimProcess>(std::vector<std::string>{"--parity", row.module}, 0);
            ASSERT_TRUE(sim->running());
            module = row.module;
        }
        // Marks the end of the log, so a refusal logged for an earlier row of the same simulator
        // does not count for this one.
        const std::size_t seen = sim->Log().size();
        const CtlRun r = RunCtl({"-p", sim->link(), "--parity", row.asked, "--timeout", "300",
                                 "--retries", "0", "read", "address"});
        if (row.answered) {
            EXPECT_EQ(r.status, 0) << r.err << sim->Log();
            EXPECT_EQ(r.out, "address  1\n");
        } else {
            EXPECT_EQ(r.status, 1) << r.err;
            // The log line comes from another process and may appear later than the tool's exit,
            // so the log is fetched anew until it is there. It shows that the request arrived and
            // was turned down for its parity, which the tool's silence alone would not.
            EXPECT_TRUE(ctl_child::WaitFor([&] {
                return sim->Log().find("line setting differs, not answered", seen) !=
                       std::string::npos;
            })) << sim->Log();
        }
    }
}

// The technician powers the module up during --wait: the reset is sent every 100 ms and
// the first echo comes within the power-up window.
TEST(CtlResetWait, TheModuleIsPoweredUpDuringTheWait) {
    SimProcess sim({"--address", "3"}, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2200)); // past the power-up window
    // Takes the module off the line while its link's name stays in use, so the tool starts out
    // with nothing to answer it.
    sim.Kill();
    // The tool has to run while this thread powers the module up. The async policy forces a thread
    // of its own; a deferred call would not start before get(), after the restart.
    auto reset = std::async(std::launch::async, [&] {
        return RunCtl({"-p", sim.link(), "-a", "3", "reset-comm", "--wait", "20", "--json"});
    });
    // Leaves time for several resets to go unanswered, so the tool is shown to keep on trying.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The restart opens a new 2 s window. The future is declared after sim and its destructor
    // waits for the command, so sim outlives the call even if this check fails.
    ASSERT_TRUE(sim.Restart());
    const CtlRun r = reset.get();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out).at("address"), 1) << r.out;
    EXPECT_EQ(RunCtl({"-p", sim.link(), "-a", "1", "read", "address"}).out, "address  1\n");
}

// The module echoes the reset, then answers at neither the reset setting nor its old one
// (it went off the line): exit 1, naming both.
TEST(CtlResetComm, AnEchoAndThenNoAnswerAtEitherSettingIsStatusOne) {
    // No simulator here: the test holds the other end of the line and plays a module that goes
    // silent at a chosen moment.
    PtyPair line;
    ASSERT_TRUE(line.ok());
    std::vector<unsigned char> request;
    std::thread module([&] {
        // The question for its ID goes unanswered; the reset (06) is echoed as it came.
        line.Read(8, std::chrono::seconds(20));
        // A request of this kind is 8 bytes: address, function, two bytes of register, two of
        // value and two of CRC. The time limit lets the thread end even if nothing comes.
        request = line.Read(8, std::chrono::seconds(20));
        line.Write(request);
    });
    // 19200 and address 3 differ from what a reset sets, so the message has to name two distinct
    // settings.
    const CtlRun r = RunCtl(
        {"-p", line.slavePath(), "-b", "19200", "-a", "3", "--timeout", "200", "reset-comm"});
    // The thread writes to request, so it must have ended before request is looked at here.
    module.join();
    // An ASSERT, because the lines below index into the bytes and a request that never came would
    // be empty.
    ASSERT_EQ(request.size(), 8u);
    EXPECT_EQ(request[0], 3);
    EXPECT_EQ(request[1], 0x06);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("after the reset the module answers neither at 9600 8N1, address 1 nor "
                         "at 19200 8N1, address 3"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

// One faulty command line, the name its test gets, and the message expected on stderr.
struct Usage {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

// GoogleTest finds this by the type's namespace and shows the name in its reports, in place of the
// raw bytes of the struct.
void PrintTo(const Usage& u, std::ostream* os) {
    *os << u.name;
}

class CtlUsage : public testing::TestWithParam<Usage> {};

// Bad numbers get a plain message, with exit 2 before anything is opened.
TEST_P(CtlUsage, NamesTheFault) {
    const CtlRun r = RunCtl(GetParam().args);
    // The port /x does not matter: a missing port would give status 1, so 2 shows that the
    // arguments were judged first.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    // Keeps a check from printing the full limits of a floating-point type, which run to hundreds
    // of digits.
    EXPECT_LT(r.err.size(), 200u) << "no 300-digit range";
}

// The last argument names each test after its row. GoogleTest wants these names unique and without
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Messages, CtlUsage,
    testing::Values(Usage{"Count",
                          {"-p", "/x", "watch", "--count", "0"},
                          "--count: 0 is not a positive whole number"},
                    Usage{"IntervalNan",
                          {"-p", "/x", "watch", "--interval", "nan"},
                          "--interval: nan is not a number of seconds from 0 to 86400"},
                    Usage{"Duration",
                          {"-p", "/x", "watch", "--duration", "-1"},
                          "--duration: -1 is not a positive number of seconds"},
                    Usage{"Address",
                          {"-p", "/x", "-a", "300", "read"},
                          "--address: 300 is not a whole number from 0 to 247"},
                    Usage{"MaxMissed",
                          {"-p", "/x", "watch", "--max-missed", "x"},
                          "--max-missed: x is not a positive whole number"},
                    Usage{"UnknownCommand", {"-p", "/x", "bogus"}, "unknown command 'bogus'"}),
    [](const testing::TestParamInfo<Usage>& info) { return std::string(info.param.name); });

// Options for the simulator and for the tool, a text that must occur in the first line of the
// output, and the exact number of lines.
struct LeadingZeros {
    const char* name;
    std::vector<std::string> sim;
    std::vector<std::string> args;
    std::string firstLine; // of stdout
    std::size_t lines;
};

void PrintTo(const LeadingZeros& z, std::ostream* os) {
    *os << z.name;
}

class CtlLeadingZeros : public testing::TestWithParam<LeadingZeros> {};

// A number with a leading zero is decimal, as a user means it: CLI11 alone reads "010" as
// octal 8 and "02400" as 1280, and refuses "08".
TEST_P(CtlLeadingZeros, AreDecimal) {
    SimProcess sim(GetParam().sim, 0);
    ASSERT_TRUE(sim.running());
    // The port comes first and the row's own options after it, so they still stand ahead of the
    // command.
    std::vector<std::string> args{"-p", sim.link()};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const CtlRun r = RunCtl(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::stringstream out(r.out);
    std::string first;
    std::getline(out, first);
    EXPECT_NE(first.find(GetParam().firstLine), std::string::npos) << r.out;
    // The first line is already read, so the count starts at 1, or at 0 if there was no output.
    std::size_t lines = first.empty() ? 0 : 1;
    for (std::string line; std::getline(out, line);)
        ++lines;
    EXPECT_EQ(lines, GetParam().lines) << r.out;
}

// Each row would fail or differ if read as octal: address 010 would reach station 8 where nobody
// answers, and a count of 010 would give 8 lines and not 10. SimulatorBaud puts the leading zero
// on the simulator's side.
INSTANTIATE_TEST_SUITE_P(
    Options, CtlLeadingZeros,
    testing::Values(
        LeadingZeros{"Address", {"--address", "10"}, {"-a", "010", "read", "address"}, "10", 1},
        LeadingZeros{"Baud", {"--baud", "2400"}, {"-b", "02400", "read", "baud"}, "2400", 1},
        LeadingZeros{
            "SimulatorBaud", {"--baud", "02400"}, {"-b", "2400", "read", "baud"}, "2400", 1},
        LeadingZeros{"TimeoutAndRetries",
                     {},
                     {"--timeout", "0300", "--retries", "08", "read", "address"},
                     "1",
                     1},
        LeadingZeros{"Count", {}, {"watch", "ch1", "--interval", "0", "--count", "010"}, "25", 10}),
    [](const testing::TestParamInfo<LeadingZeros>& info) { return std::string(info.param.name); });

// Columns as a terminal shows them: the code points before the text at `at`.
std::size_t Column(const std::string& line, std::size_t at) {
    // In UTF-8, bytes of the form 10xxxxxx continue a character and are skipped: the degree sign
    // is two bytes but counts as one column. If `at` is npos, the whole line is counted.
    std::size_t n = 0;
    for (std::size_t i = 0; i < at && i < line.size(); ++i)
        n += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    return n;
}

TEST(CtlWithoutModule, NamesAlignsObeysTheModelAndGivesNumbers) {
    const CtlRun all = RunCtl({"names"});
    ASSERT_EQ(all.status, 0);
    std::stringstream lines(all.out);
    std::string header;
    std::getline(lines, header);
    // The column where the header's access heading starts. In each row of the table the last
    // "read" has to start there too, which byte offsets would get wrong after a degree sign.
    const std::size_t access = Column(header, header.find("access"));
    // The values' table, up to the blank line before the commands' codes.
    for (std::string line; std::getline(lines, line) && !line.empty();)
        EXPECT_EQ(Column(line, line.rfind("read")), access) << line;

    const CtlRun p = RunCtl({"-m", "P", "names"});
    // The newline in front ties the search to the start of a line, so b1 elsewhere in the text
    // does not count.
    EXPECT_EQ(p.out.find("\nb1 "), std::string::npos) << "TM60N only";
    const auto offset = p.out.find("\noffset1 ");
    ASSERT_NE(offset, std::string::npos);
    // Cuts out the one line: offset is at the newline before it, hence the 1 added at the start
    // and taken off the length.
    const std::string line = p.out.substr(offset + 1, p.out.find('\n', offset + 1) - offset - 1);
    // With -m P only that model's register for offset1 may be shown. The range below is a signed
    // 16-bit register in tenths, -32768 to 32767.
    EXPECT_NE(line.find("0x02F8"), std::string::npos) << line;
    EXPECT_EQ(line.find("0x01F4"), std::string::npos) << line;
    EXPECT_NE(line.find("-3276.8..3276.7"), std::string::npos) << line;

    const json names = json::parse(RunCtl({"names", "--json"}).out);
    // The JSON is a list, so it is indexed by name here; at() then fails the test for a name that
    // is not there.
    std::map<std::string, json> byName;
    for (const json& e : names)
        byName[e.at("name")] = e;
    EXPECT_EQ(byName.at("address").at("min"), 1);
    EXPECT_EQ(byName.at("address").at("max"), 247);
    EXPECT_TRUE(byName.at("ch1").at("min").is_number());
    EXPECT_TRUE(byName.at("baud").at("values").is_array());
    // Looks for the number 9600; the string "9600" would not compare equal.
    EXPECT_NE(std::find(byName.at("baud").at("values").begin(),
                        byName.at("baud").at("values").end(), json(9600)),
              byName.at("baud").at("values").end());
    EXPECT_EQ(byName.at("parity").at("values"), json({"none", "odd", "even"}));
    EXPECT_EQ(byName.at("b1").at("models"), json({"N"}));
    EXPECT_EQ(byName.at("offset1").at("registers").at("P"), 0x02F8);
    const json k = json::parse(RunCtl({"-m", "K", "names", "--json"}).out);
    for (const json& e : k) {
        if (e.at("name") == "sensor") {
            EXPECT_TRUE(e.at("values").is_array());
        }
        // 32767 in tenths. The other limits of ch1 are given without a model, so there only their
        // type is checked.
        if (e.at("name") == "ch1") {
            EXPECT_EQ(e.at("max"), 3276.7) << "the TM60K reads ch1 in tenths only";
        }
    }
}

TEST(CtlWithoutModule, UsageNamesAndPortErrors) {
    const CtlRun names = RunCtl({"names"});
    ASSERT_EQ(names.status, 0);
    // The header takes the first line, so every name has a newline before it, and the blank after
    // it keeps b1 from matching a longer name.
    for (const protocol::ValueInfo& v : protocol::Values())
        EXPECT_NE(names.out.find(std::string("\n") + v.name + " "), std::string::npos) << v.name;
    // A missing port is a fault in the command line and gives 2; a port that is named but cannot
    // be opened gives 1, as below.
    EXPECT_EQ(RunCtl({"read"}).status, 2) << "no port";
    const CtlRun bogus = RunCtl({"-p", "/x", "bogus"});
    EXPECT_EQ(bogus.status, 2);
    EXPECT_NE(bogus.err.find("unknown command 'bogus'"), std::string::npos) << bogus.err;
    EXPECT_EQ(RunCtl({"-p", "/x", "--address", "300", "read"}).status, 2);
    EXPECT_EQ(RunCtl({"--help"}).status, 0);
    EXPECT_NE(RunCtl({"--version"}).out.find("tm60ctl "), std::string::npos);

    const CtlRun missing = RunCtl({"-p", "/dev/tm60-no-such-port", "read"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("/dev/tm60-no-such-port does not exist"), std::string::npos);
    // A gateway that cannot be reached counts like a missing device, with a message of its own.
    const CtlRun gateway = RunCtl({"-p", "tcp://127.0.0.1:1", "read"});
    EXPECT_EQ(gateway.status, 1);
    EXPECT_NE(gateway.err.find("cannot reach the gateway 127.0.0.1:1"), std::string::npos);
    ::setenv("TM60_PORTS", "/dev/null,,", 1);
    // The variable set above stays in this process and is passed on to each command run after it.
    // COM2 is looked up in that list, where its place holds no device.
    const CtlRun com = RunCtl({"-p", "COM2", "read"});
    EXPECT_NE(com.err.find("COM2 has no device"), std::string::npos) << com.err;
}

} // namespace
