// tm60ctl's line: each answer judged against its request, the port taken as the window's
// Qt SerialPort takes it, the frames of -v as they went over the wire.
#include "answer_check.h"
#include "ctl_child.h"
#include "ctl_run.h"
#include "port_lock.h"
#include "sim_process.h"

#include <QSerialPort>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace {

using cli::AnswerCheck;
using cli::Request;
using ctl_child::Child;
using ctl_child::WaitFor;
using namespace std::chrono_literals;

ByteArray WithCrc(ByteArray frame) {
    std::uint8_t lo = 0, hi = 0;
    GetCRC(frame, static_cast<int>(frame.size()), lo, hi);
    frame.push_back(lo);
    frame.push_back(hi);
    return frame;
}

struct AnswerRow {
    const char* name;
    Request request;
    ByteArray answer; // RTU rows get their CRC added
    bool tcp;
    AnswerCheck::Verdict verdict;
    std::vector<std::uint16_t> words;
    int station;
};

const Request kRead = protocol::ReadRequest(1, 0x0028, 2);
const Request kReadAny = protocol::ReadRequest(0, 0x0028, 2);
const Request kWrite = protocol::WriteRequest(1, 0x0030, 5);

class Answers : public testing::TestWithParam<AnswerRow> {};

TEST_P(Answers, JudgedAgainstTheRequest) {
    const AnswerRow& row = GetParam();
    const ByteArray adu = row.tcp ? row.answer : WithCrc(row.answer);
    const AnswerCheck c = cli::CheckAnswer(row.request, adu.data(), adu.size(), row.tcp);
    EXPECT_EQ(c.verdict, row.verdict);
    EXPECT_EQ(c.words, row.words);
    if (row.verdict == AnswerCheck::Ok) {
        EXPECT_EQ(c.station, row.station);
    }
}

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

TEST(Answers, BadCrcAndNoise) {
    ByteArray frame = WithCrc({1, 3, 4, 0, 250, 0, 253});
    frame.back() ^= 0x5A;
    EXPECT_EQ(cli::CheckAnswer(kRead, frame.data(), frame.size(), false).verdict,
              AnswerCheck::BadCrc);
    const ByteArray noise{0xFF, 0x00, 0x55, 1, 3, 4, 0, 250, 0, 253, 0x12, 0x34};
    EXPECT_EQ(cli::CheckAnswer(kRead, noise.data(), noise.size(), false).verdict,
              AnswerCheck::Garbled);
    const ByteArray cut = WithCrc({1, 3, 4, 0, 250, 0, 253});
    EXPECT_EQ(cli::CheckAnswer(kRead, cut.data(), cut.size() - 3, false).verdict,
              AnswerCheck::Garbled);
}

std::string ProgramName() {
    char target[4096];
    const ssize_t n = ::readlink("/proc/self/exe", target, sizeof target - 1);
    const std::string path(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(path.rfind('/') + 1);
}

// Two tm60ctl, or tm60ctl and the window, never share a port.
class PortAccess : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.running()); }
    SimProcess sim{{}, 0};
};

TEST_F(PortAccess, ASecondTm60ctlFindsThePortBusy) {
    Child watch({"-p", sim.link(), "watch", "--interval", "0.05"});
    ASSERT_TRUE(WaitFor([&] { return watch.out().find("ch1") != std::string::npos; }))
        << watch.err();
    const CtlRun r = RunCtl({"-p", sim.link(), "read", "ch1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(sim.link() + " is busy: tm60ctl (pid " + std::to_string(watch.pid()) +
                         ") has it open"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty());
}

TEST_F(PortAccess, TheWindowsQtLockAndTm60ctlSeeEachOther) {
    {
        QSerialPort window(QString::fromStdString(sim.link()));
        ASSERT_TRUE(window.open(QIODevice::ReadWrite)) << window.errorString().toStdString();
        const CtlRun r = RunCtl({"-p", sim.link(), "read", "ch1"});
        EXPECT_EQ(r.status, 1);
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

TEST_F(PortAccess, AStaleLockIsTakenOverAndRemovedAfter) {
    const std::string lock = cli::LockFilePath(sim.link());
    ASSERT_FALSE(lock.empty());
    Child gone({"--version"});
    ASSERT_EQ(gone.Wait(), 0);
    {
        std::ofstream f(lock);
        f << 999999 << "\ntm60tool\n";
    }
    const CtlRun r = RunCtl({"-p", sim.link(), "read", "ch1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ch1  25 °C\n");
    EXPECT_NE(::access(lock.c_str(), F_OK), 0) << "the lock went with tm60ctl";
}

// -v: one line per frame, the bytes that went over the wire; over TCP no CRC.
class Verbose : public testing::TestWithParam<bool> {};

TEST_P(Verbose, FramesAsOnTheWire) {
    SimProcess sim({"--tcp", "127.0.0.1:0"}, 0);
    ASSERT_TRUE(sim.running());
    std::string port = sim.link();
    if (GetParam()) {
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
    const std::regex tx(GetParam()
                            ? R"((^|\n) *[0-9]+\.[0-9]{3} tx 00 00 00 00 00 06 01 03 00 28 00 01\n)"
                            : R"((^|\n) *[0-9]+\.[0-9]{3} tx 01 03 00 28 00 01 04 02\n)");
    const std::regex rx(
        GetParam() ? R"(\n *[0-9]+\.[0-9]{3} rx 00 00 00 00 00 05 01 03 02 00 FA\n)"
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
    const struct {
        const char* flag;
        const char* message;
    } rows[] = {{"--bad-crc", "only answers with a bad CRC to address 1"},
                {"--noise-before", "only garbled bytes"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flag);
        SimProcess sim({row.flag}, 0);
        const CtlRun r = RunCtl({"-p", sim.link(), "--retries", "1", "read", "ch1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("no answer"), std::string::npos) << r.err;
    }
}

} // namespace
