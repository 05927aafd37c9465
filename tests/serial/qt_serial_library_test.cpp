// The real serial layer over a pseudo-terminal pair, driven by its real polling timer.
#include "line_client.h"
#include "pty_pair.h"
#include "qt_serial_library.h"
#include "serial_port.h"
#include "ui_timer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

namespace {

class RealLayer : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        qputenv("TM60_PORTS", QByteArray(",,") + QByteArray::fromStdString(pty.slavePath()));
        lib = std::make_unique<QtSerialLibrary>();
        comm = std::make_unique<cComm>(*lib, clock);
        comm->InitObject(&timer);
        QObject::connect(comm.get(), &cComm::OnComm, [this] { ++onComm; });
    }
    void TearDown() override {
        comm.reset();
        qunsetenv("TM60_PORTS");
    }

    PtyPair pty;
    SteadyTickSource clock;
    UiTimer timer;
    std::unique_ptr<QtSerialLibrary> lib;
    std::unique_ptr<cComm> comm;
    int onComm = 0;
};

TEST_F(RealLayer, PortTableComesFromTheEnvironment) {
    EXPECT_TRUE(lib->DevicePath(1).isEmpty());
    EXPECT_EQ(lib->DevicePath(3).toStdString(), pty.slavePath());
    std::vector<std::int32_t> ports;
    EXPECT_EQ(comm->GetComPortList(ports), 1);
    EXPECT_EQ(ports[0], 3);
}

TEST_F(RealLayer, NumbersWithoutDeviceDoNotOpen) {
    EXPECT_EQ(comm->OpenComm(1, 9600, 0, 0), 1);
    EXPECT_EQ(comm->OpenComm(4, 9600, 0, 0), 1);
    EXPECT_FALSE(comm->PortOpen());
}

TEST_F(RealLayer, SendsAndReceivesThroughThePty) {
    ASSERT_EQ(comm->OpenComm(3, 9600, 1, 2), 0);
    EXPECT_EQ(lib->sio_getbaud(3), 9600);
    const ByteArray frame{0x01, 0x03, 0x00, 0x28, 0x00, 0x01, 0x04, 0x02};
    EXPECT_EQ(comm->SendData(frame), 0);
    const auto atFarEnd = pty.Read(frame.size(), std::chrono::seconds(10));
    EXPECT_EQ(ByteArray(atFarEnd.begin(), atFarEnd.end()), frame);

    pty.Write({0x01, 0x03, 0x02, 0x00, 0xFA, 0x38, 0x07});
    ASSERT_TRUE(WaitUntil([&] { return onComm > 0; }, 10000));
    // Nothing more arrives: no second OnComm for the same burst.
    QDeadlineTimer settle(400);
    WaitUntil([&] { return settle.hasExpired(); }, 10000);
    EXPECT_EQ(onComm, 1);
    EXPECT_EQ(comm->GetData(), (ByteArray{0x01, 0x03, 0x02, 0x00, 0xFA, 0x38, 0x07}));

    pty.Write({0x55});
    ASSERT_TRUE(WaitUntil([&] { return onComm > 1; }, 10000));
    EXPECT_EQ(comm->GetData(), ByteArray{0x55});
}

TEST_F(RealLayer, CloseAndReopen) {
    ASSERT_EQ(comm->OpenComm(3, 115200, 0, 0), 0);
    comm->CloseComm();
    EXPECT_FALSE(comm->PortOpen());
    EXPECT_EQ(comm->SendData({0x01}), 1) << "a closed port writes nothing";
    ASSERT_EQ(comm->OpenComm(3, 4800, 0, 1), 0);
    EXPECT_EQ(lib->sio_getbaud(3), 4800);
}

} // namespace
