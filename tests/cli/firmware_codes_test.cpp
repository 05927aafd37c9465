// tm60ctl's restart and communication-reset codes: from the window's settings file, from
// its options, the options winning, a bad value falling back to the default, and a
// module with other codes refusing the defaults with a message that says what to change.
#include "codec/frame_codec.h"
#include "protocol/firmware_codes.h"
#include "tests/cli/ctl_run.h"
#include "tests/support/pty_pair.h"
#include "tests/support/sim_process.h"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The changes replace RunCtl's default of an empty settings folder, so an XDG_CONFIG_HOME given
// here is the one tm60ctl sees.
CtlRun RunWith(const std::vector<std::string>& args, std::vector<std::string> env) {
    CtlSetup setup;
    setup.env = std::move(env);
    return RunCtl(args, setup);
}

// The settings file the window reads, in a fresh folder taken as XDG_CONFIG_HOME.
std::string ConfigHome(const char* text) {
    // Null text leaves the folder empty, which is the case of no settings file; an empty string
    // would create an empty file.
    std::string dir = TemporaryFolder();
    if (text)
        std::ofstream(dir + "/tm60tool.conf", std::ios::binary) << text;
    return dir;
}

// The code `tm60ctl names` shows for a command ("restart", "reset-comm").
std::string ShownCode(const std::string& namesOut, const std::string& command) {
    // The newline ties the match to the start of a line and the space ends the name, so a longer
    // command that begins the same way is not taken.
    const auto at = namesOut.find("\n" + command + " ");
    if (at == std::string::npos)
        return {};
    // The code is the second "0x" word after the command's name: the inner find gives the first,
    // and the outer one starts a character past it. Six characters are "0x" and four digits.
    // Without a further "0x" substr would throw, so the output must keep two such words in a
    // command's row.
    const auto code = namesOut.find("0x", namesOut.find("0x", at) + 1);
    return namesOut.substr(code, 6);
}

// The options go to tm60ctl and simCodes to the simulator. Both programs spell the flags alike, so
// kOther can serve as either; a row where the two sides disagree expects status 3.
struct CodeCase {
    const char* name;
    const char* file; // the settings file; none: no file
    std::vector<std::string> options;
    std::vector<std::string> simCodes; // the simulator's own codes
    const char* restart;               // the codes tm60ctl uses
    const char* reset;
    int status;
    std::vector<std::string> messages; // on stderr
};

class Codes : public testing::TestWithParam<CodeCase> {};

// Checks the codes twice: first as `names` shows them, then by sending them to a simulator that
// has codes of its own. Both steps use the same options and environment, so what is shown and what
// is sent must come from the same source.
TEST_P(Codes, AreTakenAndSent) {
    const CodeCase& c = GetParam();
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + ConfigHome(c.file)};
    std::vector<std::string> names = c.options;
    names.push_back("names");
    const CtlRun shown = RunWith(names, env);
    ASSERT_EQ(shown.status, 0) << shown.err;
    // The comparison is exact, so the output's form counts as well: 0xbeef in the file must be
    // shown as 0xBEEF.
    EXPECT_EQ(ShownCode(shown.out, "restart"), c.restart) << shown.out;
    EXPECT_EQ(ShownCode(shown.out, "reset-comm"), c.reset) << shown.out;

    SimProcess sim(c.simCodes, 0);
    ASSERT_TRUE(sim.running());
    auto run = [&](const char* command) {
        std::vector<std::string> args{"-p", sim.link(), "--timeout", "300", "--retries", "0"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(command);
        return RunWith(args, env);
    };
    // The reset right after the restart: within 2 s of the module's power-up.
    const CtlRun restart = run("restart");
    // Both commands must end with the same status, so a row cannot have one code accepted and the
    // other refused.
    const CtlRun reset = run("reset-comm");
    EXPECT_EQ(restart.status, c.status) << restart.err << sim.Log();
    EXPECT_EQ(reset.status, c.status) << reset.err << sim.Log();
    // A message may come from either run, so the two outputs are searched together. The fragments
    // stop where the path of the settings file begins, as that folder's name differs from run to
    // run.
    for (const std::string& m : c.messages)
        EXPECT_NE((restart.err + reset.err).find(m), std::string::npos) << m << "\n"
                                                                        << restart.err << reset.err;
    if (c.status == 0) {
        EXPECT_EQ(restart.out, "restarted\n");
        EXPECT_NE(reset.out.find("reset"), std::string::npos);
    }
}

const std::vector<std::string> kOther{"--restart-code", "0x1234", "--reset-code", "0xBEEF"};

// In the row with bad values, 0x12345 has a digit too many and beef lacks the 0x. Both fall back
// to the defaults, which a simulator without code options accepts, so the status is 0 although
// warnings are on stderr. In the last row the file sets only the restart code: 0x1111 goes out
// with the default 0xA55A, and a simulator set to 0x1234 and 0xBEEF refuses both.
INSTANTIATE_TEST_SUITE_P(
    Sources, Codes,
    testing::Values(
        CodeCase{"FromTheFile",
                 "[Config]\nRestartCode=0x1234\nCommResetCode=0xbeef\n",
                 {},
                 kOther,
                 "0x1234",
                 "0xBEEF",
                 0,
                 {}},
        CodeCase{"FromTheOptions", nullptr, kOther, kOther, "0x1234", "0xBEEF", 0, {}},
        CodeCase{"OptionsWinOverTheFile",
                 "[Config]\nRestartCode=0x1111\nCommResetCode=0x2222\n",
                 kOther,
                 kOther,
                 "0x1234",
                 "0xBEEF",
                 0,
                 {}},
        CodeCase{"BadValuesInTheFileGiveTheDefaults",
                 "[Config]\nRestartCode=0x12345\nCommResetCode=beef\n",
                 {},
                 {},
                 "0x5AA5",
                 "0xA55A",
                 0,
                 {"RestartCode \"0x12345\" in ", "is not a hex word such as 0x5AA5; using 0x5AA5",
                  "CommResetCode \"beef\" in "}},
        CodeCase{"AModuleWithOtherCodesRefusesTheDefaults",
                 nullptr,
                 {},
                 kOther,
                 "0x5AA5",
                 "0xA55A",
                 3,
                 {"restart code sent was 0x5AA5 (the default); if the module's firmware takes "
                  "another, set it with --restart-code or RestartCode in group Config of ",
                  "communication reset code sent was 0xA55A (the default)",
                  "--reset-code or CommResetCode in group Config of "}},
        CodeCase{"ARefusedCodeFromTheFileNamesTheFile",
                 "[Config]\nRestartCode=0x1111\n",
                 {},
                 kOther,
                 "0x1111",
                 "0xA55A",
                 3,
                 {"restart code sent was 0x1111 (RestartCode in ", "/tm60tool.conf)"}}),
    [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// A module that echoes another word than the code written: the message names the code
// sent and the setting.
struct EchoCase {
    const char* command;
    std::vector<std::string> options;
    const char* message;
};

class DifferingEcho : public testing::TestWithParam<EchoCase> {};

// The test plays the module itself on a pseudo-terminal. It answers from a second thread, because
// RunCtl returns only when tm60ctl has ended.
TEST_P(DifferingEcho, NamesTheCodeSent) {
    const EchoCase& c = GetParam();
    PtyPair line;
    ASSERT_TRUE(line.ok());
    // Written by the thread and read here only after join(), which is what makes sharing it
    // without a lock correct.
    std::vector<unsigned char> request;
    std::thread module([&] {
        // Reads around the write (reset-comm asks for the ID first) go unanswered.
        do
            request = line.Read(8, std::chrono::seconds(20));
        while (request.size() == 8 && request[1] == 0x03);
        // Fewer than 8 bytes means that no whole request came in time. The thread then ends, so
        // join() cannot hang, and the size check after it reports the failure.
        if (request.size() != 8)
            return;
        // Address, function, register and value, without the request's CRC. Flipping the lowest
        // bit of the value's low byte turns 0x1234 into 0x1235 and 0xA55A into 0xA55B.
        ByteArray echo(request.begin(), request.begin() + 6);
        echo[5] ^= 0x01;
        std::uint8_t lo = 0, hi = 0;
        // The changed frame needs a CRC of its own; with the old one it would be a damaged frame
        // and not a differing echo. Modbus RTU sends the low byte first.
        GetCRC(echo, 6, lo, hi);
        echo.push_back(lo);
        echo.push_back(hi);
        line.Write({echo.begin(), echo.end()});
    });
    std::vector<std::string> args{"-p", line.slavePath(), "--timeout", "1000", "--retries", "0"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.command);
    const CtlRun r = RunCtl(args);
    module.join();
    ASSERT_EQ(request.size(), 8u) << r.err;
    // A differing echo ends with status 1, unlike the 3 expected above when the simulator refuses
    // a code.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

// The expected texts hold the code that was sent, 0x1234 or 0xA55A, and not the altered one in the
// echo. They also tell where it came from: the option in one row, the default in the other.
INSTANTIATE_TEST_SUITE_P(
    Codes, DifferingEcho,
    testing::Values(EchoCase{"restart",
                             {"--restart-code", "0x1234"},
                             "; the restart code sent was 0x1234 (--restart-code); if the "
                             "module's firmware takes another, set it with --restart-code or "
                             "RestartCode in group Config of "},
                    EchoCase{"reset-comm",
                             {},
                             "; the communication reset code sent was 0xA55A (the default); if "
                             "the module's firmware takes another, set it with --reset-code or "
                             "CommResetCode in group Config of "}),
    [](const testing::TestParamInfo<EchoCase>& info) {
        // The command cannot serve as the test's name, since gtest does not allow the hyphen in
        // reset-comm.
        return std::string(info.param.command) == "restart" ? "Restart" : "ResetComm";
    });

// A bad option is an error with status 2, whereas a bad value in the settings file only warns and
// gives the default. The four values fail in different ways: a digit too many, no 0x, digits that
// are not hex, and nothing at all.
TEST(Codes, BadOptionsAreBadUsage) {
    for (const char* bad : {"0x12345", "1234", "0xZZ", ""}) {
        const CtlRun r = RunCtl({"--restart-code", bad, "names"});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("hex word"), std::string::npos) << r.err;
    }
}

// Without XDG_CONFIG_HOME the file is in $HOME/.config, as for the window.
TEST(Codes, TheFileIsUnderHomeWithoutXdgConfigHome) {
    const std::string home = TemporaryFolder();
    // An ofstream does not create folders, so .config must exist before the file is written.
    ASSERT_EQ(std::system(("mkdir " + home + "/.config").c_str()), 0);
    std::ofstream(home + "/.config/tm60tool.conf") << "[Config]\nRestartCode=0x0042\n";
    // The bare XDG_CONFIG_HOME removes the variable that RunCtl would otherwise set to an empty
    // folder; with it in place HOME would not be consulted.
    const CtlRun r = RunWith({"names"}, {"XDG_CONFIG_HOME", "HOME=" + home});
    EXPECT_EQ(ShownCode(r.out, "restart"), "0x0042") << r.out << r.err;
}

// The window is not in every build (the arm64 one has none).
#ifdef TM60_WITH_WINDOW
// Where the window looks for its settings and where tm60ctl does agree: the window's own
// reading (a program built under its name) and tm60ctl names, in the same environment and
// working folder, find the same codes.
struct PlaceCase {
    const char* name;
    std::vector<std::string> env; // ROOT stands for a fresh folder, the working one
    std::vector<std::pair<std::string, std::string>> files; // under ROOT: path, text
    const char* codes;                                      // what both find
};

// Replaces each occurrence, as a value may hold several: "XDG_CONFIG_DIRS=ROOT/sys1:ROOT/sys2" has
// two.
std::string Rooted(std::string s, const std::string& root) {
    for (auto at = s.find("ROOT"); at != std::string::npos; at = s.find("ROOT", at))
        s.replace(at, 4, root);
    return s;
}

class SamePlaceAsTheWindow : public testing::TestWithParam<PlaceCase> {};

// Lays out the row's files under a fresh root and runs the two programs with one CtlSetup, so that
// environment and working folder are the same and only the program differs.
TEST_P(SamePlaceAsTheWindow, FindsTheSameCodes) {
    const PlaceCase& c = GetParam();
    const std::string root = TemporaryFolder();
    for (const auto& [path, text] : c.files) {
        const std::string file = root + "/" + path;
        // Creates the folders above the file, so a path in a row needs at least one slash:
        // "xdg/tm60tool.conf" makes ROOT/xdg.
        ASSERT_EQ(std::system(("mkdir -p '" + file.substr(0, file.rfind('/')) + "'").c_str()), 0);
        std::ofstream(file, std::ios::binary) << text;
    }
    CtlSetup setup;
    // The row with a relative XDG_CONFIG_HOME depends on this, as "rel" is looked up from the
    // working folder.
    setup.folder = root;
    for (const std::string& e : c.env)
        setup.env.push_back(Rooted(e, root));
    setup.program = TM60_WINDOW_SETTINGS_PROBE;
    const CtlRun window = RunCtl({}, setup);
    ASSERT_EQ(window.status, 0) << window.err;
    // An empty program makes RunCtl start tm60ctl again.
    setup.program.clear();
    const CtlRun ctl = RunCtl({"names"}, setup);
    ASSERT_EQ(ctl.status, 0) << ctl.err;
    // Each program is held against the row's codes and not against the other's output, so a
    // mistake common to both still fails.
    EXPECT_EQ(window.out, std::string(c.codes) + "\n");
    EXPECT_EQ(ShownCode(ctl.out, "restart") + " " + ShownCode(ctl.out, "reset-comm"), c.codes)
        << ctl.out;
}

// Both codes differ from the defaults 0x5AA5 and 0xA55A, so the output tells whether the file was
// read.
const char* const kBoth = "[Config]\nRestartCode=0x1234\nCommResetCode=0xBEEF\n";

// The relative row puts a file without codes under home/rel, so looking there would give the
// defaults. With two system folders the first wins key by key: sys1 gives the reset code 0x00FF,
// and sys2 only the restart code 0x1234 that sys1 lacks. In the last row the user's bad "beef"
// still hides the system's 0x1234, so the restart code is the default 0x5AA5, while the reset code
// 0xBEEF comes from the system's file.
INSTANTIATE_TEST_SUITE_P(
    Places, SamePlaceAsTheWindow,
    testing::Values(PlaceCase{"XdgConfigHome",
                              {"XDG_CONFIG_HOME=ROOT/xdg"},
                              {{"xdg/tm60tool.conf", kBoth}},
                              "0x1234 0xBEEF"},
                    PlaceCase{"XdgConfigHomeWithASlash",
                              {"XDG_CONFIG_HOME=ROOT/xdg/"},
                              {{"xdg/tm60tool.conf", kBoth}},
                              "0x1234 0xBEEF"},
                    PlaceCase{
                        "ARelativeXdgConfigHome",
                        {"XDG_CONFIG_HOME=rel", "HOME=ROOT/home"},
                        {{"rel/tm60tool.conf", kBoth}, {"home/rel/tm60tool.conf", "[Config]\n"}},
                        "0x1234 0xBEEF"},
                    PlaceCase{"HomeWithoutXdgConfigHome",
                              {"XDG_CONFIG_HOME", "HOME=ROOT/home"},
                              {{"home/.config/tm60tool.conf", kBoth}},
                              "0x1234 0xBEEF"},
                    PlaceCase{"AnEmptyXdgConfigHomeIsHome",
                              {"XDG_CONFIG_HOME=", "HOME=ROOT/home"},
                              {{"home/.config/tm60tool.conf", kBoth}},
                              "0x1234 0xBEEF"},
                    PlaceCase{"NotNamedAfterAnOrganisationFolder",
                              {"XDG_CONFIG_HOME=ROOT/xdg"},
                              {{"xdg/tm60tool/tm60tool.conf", kBoth}, {"xdg/tm60tool.ini", kBoth}},
                              "0x5AA5 0xA55A"},
                    PlaceCase{"TheSystemsFolders",
                              {"XDG_CONFIG_HOME=ROOT/xdg", "XDG_CONFIG_DIRS=ROOT/sys1:ROOT/sys2"},
                              {{"sys1/tm60tool.conf", "[Config]\nCommResetCode=0x00FF\n"},
                               {"sys2/tm60tool.conf", kBoth}},
                              "0x1234 0x00FF"},
                    PlaceCase{"TheUsersWinKeyByKey",
                              {"XDG_CONFIG_HOME=ROOT/xdg", "XDG_CONFIG_DIRS=ROOT/sys"},
                              {{"xdg/tm60tool.conf", "[Config]\nRestartCode=0x0042\n"},
                               {"sys/tm60tool.conf", kBoth}},
                              "0x0042 0xBEEF"},
                    PlaceCase{"ABadValueOfTheUserHidesTheSystems",
                              {"XDG_CONFIG_HOME=ROOT/xdg", "XDG_CONFIG_DIRS=ROOT/sys"},
                              {{"xdg/tm60tool.conf", "[Config]\nRestartCode=beef\n"},
                               {"sys/tm60tool.conf", kBoth}},
                              "0x5AA5 0xBEEF"}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });
#endif

} // namespace
