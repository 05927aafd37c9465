// tm60ctl's line: each answer judged against its request, the port taken as the window's
// Qt SerialPort takes it, the frames of -v as they went over the wire.
#include "link/answer_check.h"
#include "link/port_name.h"
#include "serial/ports/port_lock.h"
#include "tests/cli/ctl_run.h"
#include "tests/support/ctl_child.h"
#include "tests/support/sim_process.h"

#ifdef TM60_WITH_WINDOW
#include <QSerialPort>
#endif
#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace {

using cli::AnswerCheck;
using cli::Request;
using ctl_child::Child;
using ctl_child::WaitFor;
using namespace std::chrono_literals;

// Takes the frame by value, so the caller's bytes stay as they are. The CRC is computed before
// either byte is appended, so it covers the bare frame, and the low byte goes first, as Modbus RTU
// sends it.
ByteArray WithCrc(ByteArray frame) {
    std::uint8_t lo = 0, hi = 0;
    GetCRC(frame, static_cast<int>(frame.size()), lo, hi);
    frame.push_back(lo);
    frame.push_back(hi);
    return frame;
}

// One answer and the judgement expected of it. For a verdict other than Ok the rows expect no
// words, and their station of 0 is a filler that the test does not compare.
struct AnswerRow {
    const char* name;
    Request request;
    ByteArray answer; // RTU rows get their CRC added
    bool tcp;
    AnswerCheck::Verdict verdict;
    std::vector<std::uint16_t> words;
    // The address the answer came from, which can differ from the one in the request: a request to
    // 0 answered by module 37 gives 37.
    int station;
};

const Request kRead = protocol::ReadRequest(1, 0x0028, 2);
// Station 0 stands for whichever module is on the line, so an answer from another address is no
// OtherStation here.
const Request kReadAny = protocol::ReadRequest(0, 0x0028, 2);
const Request kWrite = protocol::WriteRequest(1, 0x0030, 5);

class Answers : public testing::TestWithParam<AnswerRow> {};

// Runs one row through CheckAnswer. A TCP answer is passed as written, since Modbus TCP carries no
// CRC and has its own header; an RTU answer gets its CRC first, or each row would fail on that
// before its own point was reached.
TEST_P(Answers, JudgedAgainstTheRequest) {
    const AnswerRow& row = GetParam();
    const ByteArray adu = row.tcp ? row.answer : WithCrc(row.answer);
    const AnswerCheck c = cli::CheckAnswer(row.request, adu.data(), adu.size(), row.tcp);
    EXPECT_EQ(c.verdict, row.verdict);
    EXPECT_EQ(c.words, row.words);
    // The station is compared for accepted answers only; the words are compared for every verdict,
    // so a refused answer must not leave any behind.
    if (row.verdict == AnswerCheck::Ok) {
        EXPECT_EQ(c.station, row.station);
    }
}

// In {1, 3, 4, 0, 250, 0, 253} station 1 answers function 3 with 4 data bytes, high byte first: 0,
// 250 is 250 and 0, 253 is 253. An exception sets the top bit of the function, so 3 becomes 0x83
// and 6 becomes 0x86. The TCP rows put six header bytes before the station, the last two a length:
// 7 fits the bytes that follow, while TcpShortHeader announces 9 and brings 7, which makes it
// Garbled.
INSTANTIATE_TEST_SUITE_P(
    Line, Answers,
    testing::Values(
        AnswerRow{"Read", kRead, {1, 3, 4, 0, 250, 0, 253}, false, AnswerCheck::Ok, {250, 253}, 1},
        AnswerRow{"StationZeroTakesTheModulesAddress",
                  kReadAny,
                  {37, 3, 4, 0, 250, 0, 253},
                  false,
                  AnswerCheck::Ok,
                  {250, 253},
                  37},
        AnswerRow{"AnotherStation",
                  kRead,
                  {2, 3, 4, 0, 250, 0, 253},
                  false,
                  AnswerCheck::OtherStation,
                  {},
                  0},
        AnswerRow{"Exception", kRead, {1, 0x83, 2}, false, AnswerCheck::Exception, {}, 0},
        AnswerRow{"AnotherFunction",
                  kRead,
                  {1, 6, 0, 0x28, 0, 1},
                  false,
                  AnswerCheck::OtherFunction,
                  {},
                  0},
        AnswerRow{"AnotherCount", kRead, {1, 3, 2, 0, 250}, false, AnswerCheck::WrongCount, {}, 0},
        AnswerRow{"WriteEcho", kWrite, {1, 6, 0, 0x30, 0, 5}, false, AnswerCheck::Ok, {5}, 1},
        AnswerRow{"AnEchoThatDiffers",
                  kWrite,
                  {1, 6, 0, 0x30, 0, 6},
                  false,
                  AnswerCheck::WrongEcho,
                  {},
                  0},
        AnswerRow{"TcpRead",
                  kRead,
                  {0, 0, 0, 0, 0, 7, 1, 3, 4, 0, 250, 0, 253},
                  true,
                  AnswerCheck::Ok,
                  {250, 253},
                  1},
        AnswerRow{"TcpAnotherUnit",
                  kRead,
                  {0, 0, 0, 0, 0, 7, 2, 3, 4, 0, 250, 0, 253},
                  true,
                  AnswerCheck::OtherStation,
                  {},
                  0},
        AnswerRow{"TcpException",
                  kWrite,
                  {0, 0, 0, 0, 0, 3, 1, 0x86, 2},
                  true,
                  AnswerCheck::Exception,
                  {},
                  0},
        AnswerRow{"TcpShortHeader",
                  kRead,
                  {0, 0, 0, 0, 0, 9, 1, 3, 4, 0, 250, 0, 253},
                  true,
                  AnswerCheck::Garbled,
                  {},
                  0}),
    [](const testing::TestParamInfo<AnswerRow>& info) { return info.param.name; });

// Three ways an RTU answer can be damaged. Only a frame that is complete in shape may be called
// BadCrc; bytes that form no whole answer are Garbled.
TEST(Answers, BadCrcAndNoise) {
    ByteArray frame = WithCrc({1, 3, 4, 0, 250, 0, 253});
    // XOR with a non-zero value always changes the byte, so the CRC is sure to be wrong whatever
    // it was.
    frame.back() ^= 0x5A;
    EXPECT_EQ(cli::CheckAnswer(kRead, frame.data(), frame.size(), false).verdict,
              AnswerCheck::BadCrc);
    // The bytes from the fourth on look like a read answer, but the three in front of them shift
    // everything. The leading 0xFF must not be taken for the address of another station.
    const ByteArray noise{0xFF, 0x00, 0x55, 1, 3, 4, 0, 250, 0, 253, 0x12, 0x34};
    EXPECT_EQ(cli::CheckAnswer(kRead, noise.data(), noise.size(), false).verdict,
              AnswerCheck::Garbled);
    const ByteArray cut = WithCrc({1, 3, 4, 0, 250, 0, 253});
    // Of the 9 bytes 6 are left: the count still says 4 data bytes, but only 3 are there and the
    // CRC is gone.
    EXPECT_EQ(cli::CheckAnswer(kRead, cut.data(), cut.size() - 3, false).verdict,
              AnswerCheck::Garbled);
}

// Two tm60ctl, or tm60ctl and the window, never share a port.
class PortAccess : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // simulator.
    void SetUp() override { ASSERT_TRUE(sim.running()); }
    SimProcess sim{{}, 0};
};

TEST_F(PortAccess, ASecondTm60ctlFindsThePortBusy) {
    // This child holds the port for the whole test. Its first ch1 in the output proves that it has
    // the port open; without that wait the second tm60ctl could get there first.
    Child watch({"-p", sim.link(), "watch", "--interval", "0.05"});
    ASSERT_TRUE(WaitFor([&] { return watch.out().find("ch1") != std::string::npos; }))
        << watch.err();
    const CtlRun r = RunCtl({"-p", sim.link(), "read", "ch1"});
    EXPECT_EQ(r.status, 1);
    // The message has to name the holder by program and pid, so the pid is taken from the running
    // child.
    EXPECT_NE(r.err.find(sim.link() + " is busy: tm60ctl (pid " + std::to_string(watch.pid()) +
                         ") has it open"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty());
}

#ifdef TM60_WITH_WINDOW
// The name of the running test program, which is what tm60ctl should report when this process
// holds the port. readlink adds no terminating zero, so the string is built from the returned
// length. If it fails, the path is empty, rfind gives npos, npos + 1 wraps to 0 and the result is
// an empty name.
std::string ProgramName() {
    char target[4096];
    const ssize_t n = ::readlink("/proc/self/exe", target, sizeof target - 1);
    const std::string path(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(path.rfind('/') + 1);
}

// Checks both directions in turn: first Qt holds the port and tm60ctl is refused, then tm60ctl
// holds it and Qt is refused.
TEST_F(PortAccess, TheWindowsQtLockAndTm60ctlSeeEachOther) {
    {
        // The inner block matters: its end destroys this QSerialPort and so closes the port, which
        // the watch below needs free.
        QSerialPort window(QString::fromStdString(sim.link()));
        ASSERT_TRUE(window.open(QIODevice::ReadWrite)) << window.errorString().toStdString();
        const CtlRun r = RunCtl({"-p", sim.link(), "read", "ch1"});
        EXPECT_EQ(r.status, 1);
        // The window is opened inside the test itself, so the holder named is this process.
        EXPECT_NE(r.err.find("is busy: " + ProgramName() + " (pid " + std::to_string(::getpid()) +
                             ") has it open"),
                  std::string::npos)
            << r.err;
    }
    Child watch({"-p", sim.link(), "watch", "--interval", "0.05"});
    ASSERT_TRUE(WaitFor([&] { return watch.out().find("ch1") != std::string::npos; }));
    QSerialPort window(QString::fromStdString(sim.link()));
    EXPECT_FALSE(window.open(QIODevice::ReadWrite)) << "Qt honours tm60ctl's lock";
}

// A port reached through a symbolic link (as /dev/serial/by-id/... leads to /dev/ttyUSB0)
// is locked under the device's own name too, which the window uses.
TEST_F(PortAccess, ALinkAndItsDeviceShareOneLock) {
    const std::string device = ResolvedDevice(sim.link());
    // If both names were the same, the rest would pass without showing anything about links.
    ASSERT_NE(device, sim.link());
    {
        // The window opens the device by its own name and tm60ctl goes through the link, so a lock
        // kept under the link's name alone would miss the clash.
        QSerialPort window(QString::fromStdString(device));
        ASSERT_TRUE(window.open(QIODevice::ReadWrite)) << window.errorString().toStdString();
        const CtlRun r = RunCtl({"-p", sim.link(), "read", "ch1"});
        EXPECT_EQ(r.status, 1) << r.out;
        // The message uses the name given with -p, not the device it resolves to.
        EXPECT_NE(r.err.find(sim.link() + " is busy: " + ProgramName() + " (pid " +
                             std::to_string(::getpid()) + ") has it open"),
                  std::string::npos)
            << r.err;
    }
    Child watch({"-p", sim.link(), "watch", "--interval", "0.05"});
    ASSERT_TRUE(WaitFor([&] { return watch.out().find("ch1") != std::string::npos; }));
    // Looked up while watch is still running: the lock must exist under the device's name although
    // tm60ctl was given the link.
    EXPECT_EQ(::access(LockFilePath(device).c_str(), F_OK), 0);
    QSerialPort window(QString::fromStdString(device));
    EXPECT_FALSE(window.open(QIODevice::ReadWrite)) << "the window sees the device's lock";
}
#endif

// A lock left behind must neither block the port nor outlive the run that took it over.
TEST_F(PortAccess, AStaleLockIsTakenOverAndRemovedAfter) {
    const std::string lock = LockFilePath(sim.link());
    // An empty path would leave nowhere to plant the lock, and the test would then prove nothing.
    ASSERT_FALSE(lock.empty());
    Child gone({"--version"});
    ASSERT_EQ(gone.Wait(), 0);
    {
        // The block closes the stream, so the lock's text is in the file before tm60ctl starts.
        std::ofstream f(lock);
        f << 999999 << "\ntm60tool\n";
    }
    const CtlRun r = RunCtl({"-p", sim.link(), "read", "ch1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ch1  25 °C\n");
    EXPECT_NE(::access(lock.c_str(), F_OK), 0) << "the lock went with tm60ctl";
}

// -v: one line per frame, the bytes that went over the wire; over TCP no CRC, and the
// first request is transaction 1.
class Verbose : public testing::TestWithParam<bool> {};

// The parameter chooses the transport: true for TCP, false for the serial link. The simulator is
// started the same way for both and answers on either.
TEST_P(Verbose, FramesAsOnTheWire) {
    // Port 0 lets the system pick a free port, so runs side by side do not collide; the number
    // chosen has to be read from the log.
    SimProcess sim({"--tcp", "127.0.0.1:0"}, 0);
    ASSERT_TRUE(sim.running());
    std::string port = sim.link();
    if (GetParam()) {
        // Declared outside the lambda, so the text that ended the wait is still there for cutting
        // out the address.
        std::string log;
        ASSERT_TRUE(WaitFor([&] {
            log = sim.Log();
            return log.find("Modbus TCP on 127.0.0.1:") != std::string::npos;
        }));
        const auto at = log.find("127.0.0.1:");
        port = "tcp://" + log.substr(at, log.find('\n', at) - at);
    }
    const CtlRun r = RunCtl({"-p", port, "-v", "read", "ch1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Both ask station 1 with function 03 for one register from 0x0028. TCP puts transaction 00
    // 01, protocol 00 00 and length 00 06 in front; the serial frame ends in the CRC 04 02
    // instead.
    const std::regex tx(GetParam()
                            ? R"((^|\n) *[0-9]+\.[0-9]{3} tx 00 01 00 00 00 06 01 03 00 28 00 01\n)"
                            : R"((^|\n) *[0-9]+\.[0-9]{3} tx 01 03 00 28 00 01 04 02\n)");
    // The answer carries 2 data bytes, 00 FA, which is 250 and read as 25 °C. The TCP length is 5:
    // unit, function, count and the two data bytes. The serial pattern accepts any CRC value but
    // insists on its two bytes.
    const std::regex rx(
        GetParam() ? R"(\n *[0-9]+\.[0-9]{3} rx 00 01 00 00 00 05 01 03 02 00 FA\n)"
                   : R"(\n *[0-9]+\.[0-9]{3} rx 01 03 02 00 FA [0-9A-F]{2} [0-9A-F]{2}\n)");
    EXPECT_TRUE(std::regex_search(r.err, tx)) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, rx)) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Transports, Verbose, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) {
                             return i.param ? "Tcp" : "Pty";
                         });

// What came instead of an answer is named: not "no answer".
TEST(LineFaults, AGarbledOrBadAnswerIsNamed) {
    // Each simulator flag spoils the answers in one way, and the message must tell the two apart.
    const struct {
        const char* flag;
        const char* message;
    } rows[] = {{"--bad-crc", "only answers with a bad CRC to address 1"},
                {"--noise-before", "only garbled bytes"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flag);
        // A new simulator for each row, since the fault is set when it starts.
        SimProcess sim({row.flag}, 0);
        const CtlRun r = RunCtl({"-p", sim.link(), "--retries", "1", "read", "ch1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("no answer"), std::string::npos) << r.err;
    }
}

} // namespace

namespace {

// A command line, the exit status it must end with and a part of the message expected on stderr.
struct UsageRow {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;
};

class LineUsage : public testing::TestWithParam<UsageRow> {};

// Refused before anything is sent: nothing listens on these ports.
TEST_P(LineUsage, RefusedWithAMessage) {
    const CtlRun r = RunCtl(GetParam().args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Line, LineUsage,
    testing::Values(UsageRow{"RateNotTheModules",
                             {"-p", "/dev/null", "-b", "12345", "read"},
                             2,
                             "12345 is no rate of the module"},
                    UsageRow{"ScanRateNotTheModules",
                             {"scan", "--ports", "/dev/null", "--bauds", "56000,12345"},
                             2,
                             "--bauds: 12345 is no rate of the module"},
                    UsageRow{"GatewayWithoutHost", {"-p", "tcp://", "read"}, 2, "no gateway host"},
                    UsageRow{"BaudOverTcp",
                             {"-p", "tcp://127.0.0.1:1", "-b", "9600", "read"},
                             2,
                             "-b means nothing over tcp://"},
                    UsageRow{"ParityOverTcp",
                             {"-p", "tcp://127.0.0.1:1", "--parity", "even", "read"},
                             2,
                             "--parity means nothing over tcp://"},
                    UsageRow{"StopBitsOverTcp",
                             {"-p", "tcp://127.0.0.1:1", "--stop", "2", "read"},
                             2,
                             "--stop means nothing over tcp://"},
                    UsageRow{"Rs485OverTcp",
                             {"-p", "tcp://127.0.0.1:1", "--rs485", "read"},
                             2,
                             "--rs485 means nothing over tcp://"},
                    UsageRow{"RtsOverTcp",
                             {"-p", "tcp://127.0.0.1:1", "--rts", "up", "read"},
                             2,
                             "--rts means nothing over tcp://"},
                    UsageRow{"HostThatDoesNotResolve",
                             {"-p", "tcp://tm60-gateway.invalid", "read"},
                             1,
                             "cannot resolve tm60-gateway.invalid"}),
    [](const testing::TestParamInfo<UsageRow>& info) { return info.param.name; });

// 56000 baud has no constant in the C library; libmodbus alone ran it at 9600.
TEST(LineRates, AModuleAt56000IsReachedAndScanned) {
    SimProcess sim({"--baud", "56000"}, 0);
    ASSERT_TRUE(sim.running());
    const CtlRun at = RunCtl({"-p", sim.link(), "-b", "56000", "read", "ch1"});
    EXPECT_EQ(at.status, 0) << at.err;
    EXPECT_EQ(at.out, "ch1  25 °C\n");
    // Without -b tm60ctl uses 9600, and the module must not be reachable then; otherwise the
    // success above would say nothing about the rate. The short time-out keeps the expected
    // failure quick.
    EXPECT_EQ(RunCtl({"-p", sim.link(), "--timeout", "100", "read", "ch1"}).status, 1)
        << "9600 is not 56000";
    // 57600 is less than 3 % above 56000, near enough to be mistaken for it, so the scan must
    // report the module at its exact rate and at neither of the others.
    const CtlRun scan = RunCtl({"scan", "--ports", sim.link(), "--bauds", "57600,56000,9600"});
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_EQ(scan.out.find(" 9600 "), std::string::npos) << scan.out;
    EXPECT_EQ(scan.out.find(" 57600 "), std::string::npos) << scan.out;
    EXPECT_NE(scan.out.find(" 56000 none 1 1 "), std::string::npos) << scan.out;
}

// COMn is the entry of the numbering passed in; a number it has no device for, or no
// numbering at all, is refused with the number named.
TEST(PortNumbers, ComnIsTheEntryOfTheNumberingPassedIn) {
    cli::PortNumbering two;
    // Only entry 2 has a device; an empty string means there is none.
    two.device = [](int n) { return n == 2 ? std::string("/dev/ttyTWO") : std::string(); };
    std::string error;
    // Lower case on purpose: the name is accepted in either case.
    const auto port = cli::ResolvePort("com2", two, error);
    ASSERT_TRUE(port) << error;
    EXPECT_EQ(port->device, "/dev/ttyTWO");
    EXPECT_FALSE(port->tcp);
    for (const cli::PortNumbering& numbering : {two, cli::PortNumbering{}}) {
        // Cleared on each pass, so a message from the one before cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(cli::ResolvePort("COM3", numbering, error));
        EXPECT_NE(error.find("no entry 3"), std::string::npos) << error;
    }
    // A path needs no numbering and comes back unchanged.
    const auto path = cli::ResolvePort("/dev/ttyUSB7", cli::PortNumbering{}, error);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->device, "/dev/ttyUSB7");
}

TEST(Gateway, AnIpv6AddressInBrackets) {
    SimProcess sim({"--tcp", "::1:0"}, 0);
    std::string log;
    // The result of the wait is left unused on purpose: on a machine without IPv6 the log says
    // "cannot", and the test is then skipped below rather than failed.
    WaitFor([&] {
        log = sim.Log();
        return log.find("Modbus TCP on ") != std::string::npos ||
               log.find("cannot") != std::string::npos;
    });
    const auto at = log.find("Modbus TCP on ::1:");
    if (at == std::string::npos)
        GTEST_SKIP() << "no IPv6 loopback here: " << log;
    // 18 is the length of "Modbus TCP on ::1:", so the port is what stands between that and the
    // end of the line.
    const std::string port = log.substr(at + 18, log.find('\n', at) - at - 18);
    const CtlRun r = RunCtl({"-p", "tcp://[::1]:" + port, "read", "ch1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ch1  25 °C\n");
}

} // namespace

namespace {

// The parameter is the signal to send.
class LineStop : public testing::TestWithParam<int> {};

// A silent line and long time-outs: the signal still ends the wait, not the time-out.
TEST_P(LineStop, ASignalEndsTheWaitAtOnce) {
    SimProcess sim({"--silent"}, 0);
    ASSERT_TRUE(sim.running());
    // One try and two retries of 5 s each make 15 s of waiting if the signal is not heeded.
    Child watch(
        {"-p", sim.link(), "--timeout", "5000", "--retries", "2", "watch", "--interval", "0"});
    // The signal may go out only after a request has been seen, when tm60ctl is waiting for the
    // answer; sent earlier it would test the start-up instead.
    ASSERT_TRUE(WaitFor([&] { return sim.Log().find("request") != std::string::npos; }))
        << sim.Log();
    const auto sent = std::chrono::steady_clock::now();
    watch.Signal(GetParam());
    // The 10 s limit is below the 15 s of the time-outs, so a run that ignores the signal fails
    // here and does not end by itself first.
    EXPECT_NE(watch.Wait(10s), -1) << "it ended";
    const auto took = std::chrono::steady_clock::now() - sent;
    // 0.5 s is the goal; the bound leaves room for a loaded machine, the time-outs
    // alone would take 15 s.
    EXPECT_LT(took, 3s) << std::chrono::duration<double>(took).count() << " s";
}

INSTANTIATE_TEST_SUITE_P(Line, LineStop, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGINT ? "Sigint" : "Sigterm";
                         });

} // namespace
