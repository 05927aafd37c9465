// The system's serial library and cComm on a real line (a pty pair on Linux, linked COM
// ports under Wine), driven by the real polling timer.
#include "serial/serial_port.h"
#include "serial/ui_timer.h"
#include "tests/support/test_line.h"
#include "tests/support/wait_until.h"

#include <QDeadlineTimer>
#include <gtest/gtest.h>

namespace {

class RealLine : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(line.ok()) << "no serial line for the test";
        comm = std::make_unique<cComm>(line.library(), clock);
        comm->InitObject(&timer);
        QObject::connect(comm.get(), &cComm::OnComm, [this] { ++onComm; });
    }
    void TearDown() override { comm.reset(); }

    SerialLibrary& lib() { return line.library(); }

    TestLine line;
    SteadyTickSource clock;
    UiTimer timer;
    std::unique_ptr<cComm> comm;
    int onComm = 0;
};

TEST_F(RealLine, ThePortListHoldsThePortsThatOpen) {
    std::vector<std::int32_t> ports;
    const int n = comm->GetComPortList(ports);
    const auto listed = ports.begin() + n;
    EXPECT_NE(std::find(ports.begin(), listed, line.port()), listed);
    EXPECT_EQ(std::find(ports.begin(), listed, line.missingPort()), listed);
}

TEST_F(RealLine, NumbersWithoutDeviceDoNotOpen) {
    EXPECT_EQ(comm->OpenComm(line.missingPort(), 9600, 0, 0), cComm::kOpenFailed);
    EXPECT_FALSE(comm->PortOpen());
    EXPECT_NE(lib().sio_open(0), 0);
}

TEST_F(RealLine, SendsAndReceives) {
    ASSERT_EQ(comm->OpenComm(line.port(), 9600, 1, 2), cComm::kOpened);
    EXPECT_EQ(lib().sio_getbaud(line.port()), 9600);
    const ByteArray frame{0x01, 0x03, 0x00, 0x28, 0x00, 0x01, 0x04, 0x02};
    EXPECT_EQ(comm->SendData(frame), 0);
    const auto atFarEnd = line.Read(frame.size(), std::chrono::seconds(10));
    EXPECT_EQ(ByteArray(atFarEnd.begin(), atFarEnd.end()), frame);

    line.Write({0x01, 0x03, 0x02, 0x00, 0xFA, 0x38, 0x07});
    ASSERT_TRUE(WaitUntil([&] { return onComm > 0; }, 10000));
    // Nothing more arrives: no second OnComm for the same burst.
    QDeadlineTimer settle(400);
    WaitUntil([&] { return settle.hasExpired(); }, 10000);
    EXPECT_EQ(onComm, 1);
    EXPECT_EQ(comm->GetData(), (ByteArray{0x01, 0x03, 0x02, 0x00, 0xFA, 0x38, 0x07}));

    line.Write({0x55});
    ASSERT_TRUE(WaitUntil([&] { return onComm > 1; }, 10000));
    EXPECT_EQ(comm->GetData(), ByteArray{0x55});
}

TEST_F(RealLine, CloseAndReopen) {
    ASSERT_EQ(comm->OpenComm(line.port(), 115200, 0, 0), cComm::kOpened);
    EXPECT_EQ(comm->OpenComm(line.port(), 115200, 0, 0), cComm::kAlreadyOpen);
    comm->CloseComm();
    EXPECT_FALSE(comm->PortOpen());
    EXPECT_EQ(comm->SendData({0x01}), 1) << "a closed port writes nothing";
    ASSERT_EQ(comm->OpenComm(line.port(), 4800, 0, 1), cComm::kOpened);
    EXPECT_EQ(lib().sio_getbaud(line.port()), 4800);
}

TEST_F(RealLine, ReadsReturnAtOnceWhenNothingIsBuffered) {
    ASSERT_EQ(lib().sio_open(line.port()), 0);
    char buf[16];
    QDeadlineTimer generous(2000);
    EXPECT_LE(lib().sio_read(line.port(), buf, sizeof buf), 0);
    EXPECT_FALSE(generous.hasExpired());
    lib().sio_close(line.port());
}

TEST_F(RealLine, CallsOnAPortThatIsNotOpenFail) {
    char buf[4] = {};
    int t = 0;
    const int p = line.port();
    EXPECT_EQ(lib().sio_close(p), sio::SIO_BADPORT);
    EXPECT_EQ(lib().sio_ioctl(p, 12, 3), sio::SIO_BADPORT);
    EXPECT_EQ(lib().sio_DTR(p, 1), sio::SIO_BADPORT);
    EXPECT_EQ(lib().sio_write(p, buf, 1), sio::SIO_BADPORT);
    EXPECT_EQ(lib().sio_read(p, buf, 4), sio::SIO_BADPORT);
    EXPECT_EQ(lib().sio_GetWriteTimeouts(p, t), sio::SIO_BADPORT);
}

struct BadSetting {
    const char* name;
    int baudCode;
    int mode;
};

class RefusedSettings : public RealLine, public testing::WithParamInterface<BadSetting> {};

TEST_P(RefusedSettings, AreRefusedAndThePortStaysUsable) {
    ASSERT_EQ(lib().sio_open(line.port()), 0);
    EXPECT_EQ(lib().sio_ioctl(line.port(), GetParam().baudCode, GetParam().mode), sio::SIO_BADPARM);
    EXPECT_EQ(lib().sio_ioctl(line.port(), 12, 3), 0);
    EXPECT_EQ(lib().sio_getbaud(line.port()), 9600);
    lib().sio_close(line.port());
}

INSTANTIATE_TEST_SUITE_P(Line, RefusedSettings,
                         testing::Values(BadSetting{"UnknownBaudCode", 20, 3},
                                         BadSetting{"NegativeBaudCode", -1, 3},
                                         BadSetting{"UnknownParityBits", 12, 3 | 16}),
                         [](const testing::TestParamInfo<BadSetting>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
