// The detector on the scripted library, with virtual time: each attempt, its wait and
// where the scan ends.
#include "autodetect/auto_detect.h"
#include "serial/serial_port.h"
#include "serial/ui_timer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_serial_library.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/virtual_timers.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::vector<unsigned char> kReadReply = {0x01, 0x03, 0x0A, 0x00, 0xFA, 0x00, 0xFD, 0x00,
                                               0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};

// One case: the bytes sent, the line rate and the expected wait in milliseconds.
struct TimeoutRow {
    std::size_t bytes;
    std::int32_t baud;
    int ms;
};
// GoogleTest finds this by argument-dependent lookup and prints the row with it when a case fails.
void PrintTo(const TimeoutRow& r, std::ostream* os) {
    *os << r.bytes << " bytes at " << r.baud;
}

class AnswerTimeoutTable : public testing::TestWithParam<TimeoutRow> {};

TEST_P(AnswerTimeoutTable, FourAndAHalfLineTimesWithAFloor) {
    EXPECT_EQ(cAutoComm::AnswerTimeout(GetParam().bytes, GetParam().baud), GetParam().ms);
}

INSTANTIATE_TEST_SUITE_P(Rates, AnswerTimeoutTable,
                         testing::Values(TimeoutRow{8, 300, 1200}, TimeoutRow{8, 600, 600},
                                         TimeoutRow{8, 1200, 300}, TimeoutRow{8, 2400, 150},
                                         TimeoutRow{8, 4800, 100}, TimeoutRow{8, 9600, 100},
                                         TimeoutRow{8, 115200, 100}, TimeoutRow{16, 300, 2400},
                                         // 8 bytes at 56000: 6.43 ms, raised to the floor.
                                         TimeoutRow{8, 56000, 100}, TimeoutRow{0, 9600, 100}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ within the suite; the first row becomes 8bytes_300.
                             return std::to_string(info.param.bytes) + "bytes_" +
                                    std::to_string(info.param.baud);
                         });

TEST(AutoComm, NewDetectorIsIdleWithTheFixedRateList) {
    cAutoComm d;
    EXPECT_EQ(d.DetectState(), cAutoComm::Idle);
    EXPECT_EQ(d.ComPort(), 0);
    EXPECT_EQ(d.Baudrate(), 0);
    EXPECT_EQ(d.BaudList(), (std::vector<std::int32_t>{300, 600, 1200, 2400, 4800, 9600, 19200,
                                                       38400, 56000, 57600, 115200}));
}

// Runs a whole scan without real waiting. VirtualTimers moves the clock and ticks both timers, the
// peer is pumped through everyMs, and the detector's signals are logged as texts and time stamps
// for the tests to compare.
class Scan : public testing::Test {
protected:
    void SetUp() override {
        comm.InitObject(&poll);
        timers.Add(&poll);
        timers.Add(&timer1);
        timers.everyMs = [this] { peer.Pump(); };
        // No port opens unless a test lists it.
        lib.openable = {};
        // The hook already installed is captured in inner and still called after the stamp is
        // taken; plain assignment would drop it.
        lib.onWrite = [this, inner = lib.onWrite](int port, int code, const std::vector<char>& b) {
            writes.push_back({port, clock.now});
            inner(port, code, b);
        };
        connect();
    }

    void connect() {
        QObject::connect(
            &detector, &cAutoComm::StartDetect, [this](std::int32_t p, std::int32_t b) {
                events.push_back("start " + std::to_string(p) + " " + std::to_string(b));
            });
        QObject::connect(&detector, &cAutoComm::EndDetect,
                         [this](std::int32_t p, std::int32_t b, bool ok) {
                             events.push_back("end " + std::to_string(p) + " " + std::to_string(b) +
                                              (ok ? " ok" : " timeout"));
                             ends.push_back({p, clock.now});
                         });
        QObject::connect(&detector, &cAutoComm::RecvData, [this](const ByteArray& d, bool& more) {
            // The flag must arrive false, so that a handler which leaves it alone ends the scan.
            EXPECT_FALSE(more);
            received = d;
            // Taken while the signal is being handled, when the detector still stands at the port
            // and rate that answered.
            found = {detector.ComPort(), detector.Baudrate()};
        });
        QObject::connect(&detector, &cAutoComm::AllOK, [this] { ++allOk; });
    }

    // Drives virtual time until AllOK has come. The limit is virtual too: 600000 ms is ten minutes
    // on the fake clock, and it keeps a scan that never ends from hanging the test.
    bool RunScan(std::uint32_t limitMs = 600000) {
        detector.InitComm(comm, timer1, *CompleteFrame("00 03 00 00 00 05"));
        detector.StartAutoDetect();
        return timers.Run([this] { return allOk > 0; }, limitMs);
    }

    struct Stamp {
        int port;
        std::uint32_t at;
    };

    // The order matters: peer, comm and timers are built from the library and clock above them.
    // Destruction runs backwards, so the detector goes before the port object and timer that
    // InitComm handed to it.
    FakeSerialLibrary lib;
    FakeClock clock;
    ScriptedPeer peer{lib, clock};
    cComm comm{lib, clock};
    UiTimer poll;
    UiTimer timer1{nullptr, false, 300};
    VirtualTimers timers{clock};
    cAutoComm detector;

    std::vector<std::string> events;
    std::vector<Stamp> writes;
    std::vector<Stamp> ends;
    ByteArray received;
    // Stays 0, 0 when RecvData never comes, which is how a test sees that nothing was found.
    std::pair<std::int32_t, std::int32_t> found{0, 0};
    int allOk = 0;
};

TEST_F(Scan, ProbeIsTheFixedFrameToAddressZero) {
    lib.openable = {1};
    ASSERT_TRUE(RunScan());
    ASSERT_FALSE(lib.written.empty());
    // RunScan passes six bytes to CompleteFrame; the last two seen here are the checksum it
    // appends.
    EXPECT_EQ(GetHEXString(ByteArray(lib.written[0].begin(), lib.written[0].end())),
              "00 03 00 00 00 05 84 18");
}

TEST_F(Scan, FirstAttemptComes300msAfterTheStart) {
    lib.openable = {1};
    const std::uint32_t start = clock.now;
    ASSERT_TRUE(RunScan());
    ASSERT_FALSE(writes.empty());
    // The 300 ms are one full tick of timer1: starting the scan sends nothing by itself.
    EXPECT_EQ(writes[0].at - start, 300u);
}

// An open port without a module: every rate with a line code is probed, the wait after
// each probe is the time-out plus the burst-end allowance, and 56000 (no line code)
// does not end the port.
TEST_F(Scan, PortWithoutModuleTriesEveryRateAndWaitsEachTimeOut) {
    lib.openable = {2};
    ASSERT_TRUE(RunScan());
    std::vector<std::string> port2;
    // The blanks on both sides pick out the port field: "start 2 300" matches, while "start 12
    // 300" and "end 1 2400 timeout" do not.
    for (const auto& e : events)
        if (e.find(" 2 ") != std::string::npos)
            port2.push_back(e);
    std::vector<std::string> expected;
    for (int b : {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200}) {
        expected.push_back("start 2 " + std::to_string(b));
        expected.push_back("end 2 " + std::to_string(b) + " timeout");
    }
    EXPECT_EQ(port2, expected);

    const std::vector<std::int32_t> probed = {300,  600,   1200,  2400,  4800,
                                              9600, 19200, 38400, 57600, 115200};
    // The time-out of the rate table (1200, 600, 300, 150, then the 100 ms floor) plus
    // the 250 ms allowed for the end of the answer's burst.
    const std::vector<std::uint32_t> waits = {1450, 850, 550, 400, 350, 350, 350, 350, 350, 350};
    // Counts the writes of the whole scan, so it also shows that no other port was written to.
    ASSERT_EQ(writes.size(), probed.size());
    std::vector<Stamp> port2Ends;
    for (const auto& e : ends)
        if (e.port == 2)
            port2Ends.push_back(e);
    // Eleven ends against ten writes: the attempt at 56000 reports its start and time-out but
    // sends nothing.
    ASSERT_EQ(port2Ends.size(), 11u);
    for (std::size_t i = 0; i < probed.size(); ++i) {
        // The end at 56000 has no probe; the ends after it shift by one.
        const Stamp& end = port2Ends[i < 8 ? i : i + 1];
        EXPECT_EQ(end.at - writes[i].at, waits[i]) << probed[i];
    }
    // The detector has closed the port again by the time AllOK comes.
    EXPECT_EQ(lib.isOpen.size(), 0u);
}

TEST_F(Scan, MissingPortCostsOneAttemptAt300) {
    ASSERT_TRUE(RunScan());
    // Sixteen ports with a start and an end each. Port p has its pair at 2 * (p - 1) and the entry
    // after it, so port 3 is at 4 and 5.
    ASSERT_EQ(events.size(), 32u);
    for (int p = 1; p <= 16; ++p) {
        EXPECT_EQ(events[static_cast<std::size_t>(2 * (p - 1))],
                  "start " + std::to_string(p) + " 300");
        EXPECT_EQ(events[static_cast<std::size_t>(2 * (p - 1) + 1)],
                  "end " + std::to_string(p) + " 300 timeout");
    }
    EXPECT_EQ(allOk, 1);
    EXPECT_EQ(found, (std::pair<std::int32_t, std::int32_t>{0, 0}));
    EXPECT_FALSE(timer1.enabled());
    // With no answer the timer is left at the stepping interval; after a found module it is left
    // at kTakeInIntervalMs instead.
    EXPECT_EQ(timer1.interval(), cAutoComm::kStepIntervalMs);
}

struct ModuleRow {
    int port;
    std::int32_t baud;
};
void PrintTo(const ModuleRow& r, std::ostream* os) {
    *os << "COM" << r.port << " at " << r.baud;
}

// Scan is already a testing::Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class ModuleFound : public Scan, public testing::WithParamInterface<ModuleRow> {};

// The answer ends the scan at the attempt during which it came, at every rate: the
// wait for it outlasts the quiet gap that ends the burst.
TEST_P(ModuleFound, AtItsOwnPortAndRate) {
    const ModuleRow row = GetParam();
    // Ports before the module's own open but stay silent. For the row COM3 at 9600 the scan goes
    // through each rate on ports 1 and 2 first.
    lib.openable = {1, 2, 3};
    peer.AnswerAt(row.port, row.baud, kReadReply);
    ASSERT_TRUE(RunScan());
    EXPECT_EQ(found, (std::pair<std::int32_t, std::int32_t>{row.port, row.baud}));
    EXPECT_EQ(received, ByteArray(kReadReply.begin(), kReadReply.end()));
    // Being the last event, it shows that no further attempt was started after the answer.
    EXPECT_EQ(events.back(),
              "end " + std::to_string(row.port) + " " + std::to_string(row.baud) + " ok");
    EXPECT_EQ(allOk, 1);
    EXPECT_EQ(peer.answers, 1);
    EXPECT_TRUE(lib.isOpen.empty());
    EXPECT_FALSE(timer1.enabled());
    EXPECT_EQ(timer1.interval(), cAutoComm::kTakeInIntervalMs);
}

INSTANTIATE_TEST_SUITE_P(Rates, ModuleFound,
                         testing::Values(ModuleRow{1, 300}, ModuleRow{2, 600}, ModuleRow{1, 1200},
                                         ModuleRow{3, 2400}, ModuleRow{3, 4800}, ModuleRow{3, 9600},
                                         ModuleRow{2, 38400}, ModuleRow{1, 57600},
                                         ModuleRow{3, 115200}),
                         [](const auto& info) {
                             return "COM" + std::to_string(info.param.port) + "_" +
                                    std::to_string(info.param.baud);
                         });

// The detector takes whatever bytes come as a sign of life, without a checksum or length test, and
// hands them on unchanged.
TEST_F(Scan, BytesThatAreNoFrameStillCountAsAnAnswer) {
    lib.openable = {1};
    peer.AnswerAt(1, 2400, {0xFF, 0x00, 0xFF});
    ASSERT_TRUE(RunScan());
    EXPECT_EQ(found, (std::pair<std::int32_t, std::int32_t>{1, 2400}));
    EXPECT_EQ(GetHEXString(received), "FF 00 FF");
}

TEST_F(Scan, HandlerCanAskForTheNextRate) {
    lib.openable = {1};
    peer.AnswerAt(1, 9600, kReadReply);
    // Qt calls slots in the order of connection, so the fixture's slot has seen the flag false
    // before this one sets it.
    QObject::connect(&detector, &cAutoComm::RecvData,
                     [](const ByteArray&, bool& more) { more = true; });
    ASSERT_TRUE(RunScan());
    const auto next = std::find(events.begin(), events.end(), "end 1 9600 ok");
    ASSERT_NE(next, events.end());
    // Guards the dereference below: the found attempt must not be the last event.
    ASSERT_NE(next + 1, events.end());
    EXPECT_EQ(*(next + 1), "start 1 19200");
}

TEST_F(Scan, ReleasedDetectorIgnoresTicksAndBursts) {
    lib.openable = {1};
    detector.InitComm(comm, timer1, *CompleteFrame("00 03 00 00 00 05"));
    detector.StartAutoDetect();
    detector.Release();
    // Started and ticked by hand to imitate a tick that arrives after Release; it must neither
    // open a port nor raise an event.
    timer1.start();
    timer1.deliverTick();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(detector.DetectState(), cAutoComm::Idle);
    EXPECT_FALSE(lib.Called("sio_open"));
}

} // namespace
