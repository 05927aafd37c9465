#include "serial/line_tables.h"
#include "serial/serial_port.h"
#include "serial/ui_timer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_serial_library.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class CommTest : public testing::Test {
protected:
    void SetUp() override {
        comm = std::make_unique<cComm>(lib, clock);
        comm->InitObject(&timer);
        QObject::connect(comm.get(), &cComm::OnComm, [this] { ++onComm; });
        QObject::connect(comm.get(), &cComm::OnSend,
                         [this](const ByteArray& bytes) { sent.push_back(bytes); });
        lib.calls.clear();
    }
    // One polling tick, `ms` after the previous one.
    void Tick(std::uint32_t ms = 50) {
        clock.Advance(ms);
        timer.deliverTick();
    }

    FakeSerialLibrary lib;
    FakeClock clock;
    UiTimer timer{nullptr, true, 0};
    std::unique_ptr<cComm> comm;
    int onComm = 0;
    std::vector<ByteArray> sent;
};

TEST_F(CommTest, InitObjectStopsTheTimerAtFiftyMs) {
    EXPECT_FALSE(timer.enabled());
    EXPECT_EQ(timer.interval(), 50);
}

TEST_F(CommTest, OpenWhileOpenReturnsTwoAndChangesNothing) {
    ASSERT_EQ(comm->OpenComm(1, 9600, 0, 0), 0);
    const PortSettings before = comm->settings();
    lib.calls.clear();
    EXPECT_EQ(comm->OpenComm(3, 600, 1, 2), 2);
    EXPECT_TRUE(lib.calls.empty());
    EXPECT_EQ(comm->settings().PortNo, before.PortNo);
    EXPECT_EQ(comm->settings().BaudCode, before.BaudCode);
    EXPECT_EQ(comm->settings().ParityCode, before.ParityCode);
    EXPECT_TRUE(timer.enabled());
}

TEST_F(CommTest, RatesWithoutCodeReturnThreeWithoutTouchingTheLibrary) {
    for (int rate : {43000, 56000}) {
        EXPECT_EQ(comm->OpenComm(1, rate, 0, 0), 3);
        EXPECT_EQ(comm->settings().BaudCode, -1);
    }
    EXPECT_TRUE(lib.calls.empty());
    EXPECT_FALSE(comm->PortOpen());
    EXPECT_FALSE(timer.enabled());
}

TEST_F(CommTest, FailedOpenClosesThePortAndLeavesPollingStopped) {
    lib.openable = {};
    EXPECT_EQ(comm->OpenComm(2, 9600, 0, 0), 1);
    EXPECT_TRUE(lib.Called("sio_close(2)"));
    EXPECT_FALSE(timer.enabled());
    EXPECT_FALSE(comm->PortOpen());

    lib.openable = {2};
    lib.dtrResult = -1;
    EXPECT_EQ(comm->OpenComm(2, 9600, 0, 0), 1);
    EXPECT_EQ(lib.calls.back(), "sio_close(2)");
    EXPECT_FALSE(timer.enabled());
}

TEST_F(CommTest, ModeWordCombinesParityDataAndStopBits) {
    ASSERT_EQ(comm->OpenComm(1, 19200, 1, 2), 0);
    EXPECT_TRUE(lib.Called("sio_ioctl(1,13,31)"));
    comm->CloseComm();
    lib.calls.clear();
    ASSERT_EQ(comm->OpenComm(1, 9600, 0, 0), 0);
    EXPECT_TRUE(lib.Called("sio_ioctl(1,12,3)"));
    EXPECT_TRUE(lib.Called("sio_flowctrl(1,0)"));
    EXPECT_TRUE(lib.Called("sio_DTR(1,1)"));
    EXPECT_TRUE(lib.Called("sio_RTS(1,1)"));
    EXPECT_TRUE(lib.Called("sio_SetWriteTimeouts(1,100)"));
}

TEST_F(CommTest, ParityIndexOneIsOdd) {
    ASSERT_EQ(comm->OpenComm(1, 9600, 0, 1), 0);
    EXPECT_EQ(comm->settings().ParityCode, 8);
}

struct TimeoutRow {
    int baud;
    int sendTimeout;
};

class WriteTimeouts : public CommTest, public testing::WithParamInterface<TimeoutRow> {};

TEST_P(WriteTimeouts, WriteRunsUnderTemporaryTimeoutThenRestores) {
    lib.baud = GetParam().baud;
    ASSERT_EQ(comm->OpenComm(1, 9600, 0, 0), 0);
    EXPECT_EQ(lib.writeTimeout[1], 100);
    EXPECT_EQ(comm->SendData({0x01, 0x03}), 0);
    ASSERT_EQ(lib.timeoutAtWrite.size(), 1u);
    EXPECT_EQ(lib.timeoutAtWrite[0], GetParam().sendTimeout);
    EXPECT_EQ(lib.writeTimeout[1], 100);
}

INSTANTIATE_TEST_SUITE_P(Comm, WriteTimeouts,
                         testing::Values(TimeoutRow{9600, 512}, TimeoutRow{600, 853},
                                         TimeoutRow{50, 10240}, TimeoutRow{75, 6827},
                                         TimeoutRow{0, 512}, TimeoutRow{-5, 512}),
                         [](const testing::TestParamInfo<TimeoutRow>& info) {
                             const int b = info.param.baud;
                             return (b < 0 ? "Minus" + std::to_string(-b) : std::to_string(b)) +
                                    "Baud";
                         });

TEST_F(CommTest, IncompleteWriteIsReportedAndRaisesNoOnSend) {
    ASSERT_EQ(comm->OpenComm(1, 9600, 0, 0), 0);
    EXPECT_EQ(comm->SendData({1, 2, 3}), 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (ByteArray{1, 2, 3}));
    lib.writeCount = 1;
    EXPECT_EQ(comm->SendData({4, 5, 6}), 1);
    lib.writeCount = 0;
    EXPECT_EQ(comm->SendData({7}), 1);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(CommTest, GetComPortListProbesAHundredPorts) {
    lib.openable = {};
    std::vector<std::int32_t> ports{7, 7};
    EXPECT_EQ(comm->GetComPortList(ports), 0);
    EXPECT_EQ(ports, std::vector<std::int32_t>(100, 0));
    EXPECT_TRUE(lib.Called("sio_close(100)"));

    lib.openable = {1, 3};
    EXPECT_EQ(comm->GetComPortList(ports), 2);
    EXPECT_EQ(ports[0], 1);
    EXPECT_EQ(ports[1], 3);
    EXPECT_EQ(ports[2], 0);
    EXPECT_TRUE(lib.isOpen.empty());
}

TEST_F(CommTest, GetDataWithNothingGatheredReturnsOneByte) {
    const ByteArray data = comm->GetData();
    EXPECT_EQ(data, ByteArray{0});
    EXPECT_EQ(comm->DataLen(), 0);
}

TEST_F(CommTest, OnCommOnceAfterMoreThanTheQuietGap) {
    ASSERT_EQ(comm->OpenComm(1, 9600, 0, 0), 0);
    lib.Deliver({0x01, 0x03});
    Tick();
    Tick(); // 50 ms of silence
    Tick(); // 100 ms: not more than the gap
    EXPECT_EQ(onComm, 0);
    Tick(); // 150 ms
    EXPECT_EQ(onComm, 1);
    Tick();
    EXPECT_EQ(onComm, 1);
    EXPECT_EQ(comm->GetData(), (ByteArray{0x01, 0x03}));
    // The buffer is not cleared: an empty take repeats the first byte.
    EXPECT_EQ(comm->GetData(), ByteArray{0x01});
}

TEST_F(CommTest, TwoBurstsRaiseTwoOnCommsAndGatherTogether) {
    ASSERT_EQ(comm->OpenComm(1, 9600, 0, 0), 0);
    lib.Deliver({0xAA});
    Tick();
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(onComm, 1);
    lib.Deliver({0xBB, 0xCC});
    Tick();
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(onComm, 2);
    EXPECT_EQ(comm->DataLen(), 3);
    EXPECT_EQ(comm->GetData(), (ByteArray{0xAA, 0xBB, 0xCC}));
}

TEST_F(CommTest, BurstInProgressAtCloseStillEndsWithOnComm) {
    ASSERT_EQ(comm->OpenComm(1, 9600, 0, 0), 0);
    lib.Deliver({0x01});
    Tick();
    comm->CloseComm();
    EXPECT_TRUE(timer.enabled()) << "a close leaves polling running";
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(onComm, 1);
}

TEST_F(CommTest, SteadyTrickleRaisesNothingUntilItStops) {
    ASSERT_EQ(comm->OpenComm(1, 9600, 0, 0), 0);
    for (int i = 0; i < 20; ++i) {
        lib.Deliver({static_cast<unsigned char>(i)});
        Tick(i % 2 ? 100 : 30);
    }
    EXPECT_EQ(onComm, 0);
    Tick(100);
    EXPECT_EQ(onComm, 0);
    Tick(1);
    EXPECT_EQ(onComm, 1);
    EXPECT_EQ(comm->DataLen(), 20);
}

TEST_F(CommTest, TickWrapNeitherFiresEarlyNorSuppresses) {
    ASSERT_EQ(comm->OpenComm(1, 9600, 0, 0), 0);
    clock.now = 0xFFFFFFFFu - 40;
    lib.Deliver({0x42});
    timer.deliverTick();
    Tick(50); // wrapped; 50 ms since data
    Tick(50); // 100 ms
    EXPECT_EQ(onComm, 0);
    Tick(50); // 150 ms
    EXPECT_EQ(onComm, 1);
}

TEST_F(CommTest, BytesBeyondTheBufferAreDropped) {
    ASSERT_EQ(comm->OpenComm(1, 9600, 0, 0), 0);
    std::vector<unsigned char> chunk(1024);
    for (int i = 0; i < 25; ++i) {
        std::fill(chunk.begin(), chunk.end(), static_cast<unsigned char>(i));
        lib.Deliver(chunk);
        Tick(10);
    }
    EXPECT_EQ(comm->DataLen(), 20480);
    const ByteArray data = comm->GetData();
    ASSERT_EQ(data.size(), 20480u);
    EXPECT_EQ(data.front(), 0);
    EXPECT_EQ(data.back(), 19) << "the first 20,480 bytes are kept in order";
    lib.Deliver({0x01, 0x02});
    Tick(10);
    EXPECT_EQ(comm->GetData(), (ByteArray{0x01, 0x02}));
}

TEST_F(CommTest, DestructionStopsPollingAndCloses) {
    lib.openable.insert(4);
    ASSERT_EQ(comm->OpenComm(4, 9600, 0, 0), 0);
    comm.reset();
    EXPECT_FALSE(timer.enabled());
    EXPECT_EQ(lib.calls.back(), "sio_close(4)");
}

TEST(LineTables, BaudToCode) {
    EXPECT_EQ(line::BaudToCode(50), 0);
    EXPECT_EQ(line::BaudToCode(9600), 12);
    EXPECT_EQ(line::BaudToCode(921600), 19);
    EXPECT_EQ(line::BaudToCode(43000), -1);
    EXPECT_EQ(line::BaudToCode(56000), -1);
}

} // namespace
