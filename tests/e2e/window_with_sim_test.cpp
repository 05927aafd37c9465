// The real window, the real serial layer and tm60-sim over a pseudo-terminal.
#include "device/request_engine.h"
#include "tests/support/sim_window_fixture.h"

#include <QCheckBox>
#include <QElapsedTimer>

namespace {

// One module serves a run of reads, each started by a click and awaited through a field it fills.
// Where a reply fills two fields, the second is checked without a wait, so it must be set by the
// time the first shows its value.
TEST_F(WindowWithSim, ReadsShowTheSimulatorsValues) {
    Start({"--ch1", "25.0", "--ch2", "25.3"});
    frmMain& w = *window;
    QElapsedTimer clickToValue;
    clickToValue.start();
    w.ui().Command8->click();
    ASSERT_TRUE(WaitText(w.ui().CH1, "25")) << sim->Log();
    // Quiet gap (>100 ms, seen at a 50 ms poll) plus the 300 ms response timer.
    EXPECT_GE(clickToValue.elapsed(), 400);
    const QString monitor = w.MonitorText();
    // The request asks for one register at 0x0028. The reply carries two data bytes, 00 FA, which
    // is 250 tenths of a degree and is shown as "25" without a trailing zero.
    EXPECT_TRUE(monitor.contains(QString::fromUtf8("发送: \n01 03 00 28 00 01 04 02\n")));
    EXPECT_TRUE(monitor.contains(QString::fromUtf8("接收: \n01 03 02 00 FA 38 07\n")));

    w.ui().Command12->click();
    ASSERT_TRUE(WaitText(w.ui().CH2, "25.3"));
    EXPECT_EQ(w.ui().CH1->text(), "25");
    w.ui().temp_High->setChecked(true);
    w.ui().Command12->click();
    ASSERT_TRUE(WaitText(w.ui().CH2, "25.3", 10000) && WaitText(w.ui().CH1, "25"));
    EXPECT_EQ(w.ui().CH2->palette().color(QPalette::Text), QColor(255, 0, 0));

    w.ui().Command2->click();
    ASSERT_TRUE(WaitText(w.ui().just1, "0"));
    w.ui().Command7->click();
    ASSERT_TRUE(WaitUntil([&] { return w.ui().bt->currentText() == "9600"; }, 10000));
    w.ui().Command54->click();
    ASSERT_TRUE(WaitText(w.ui().Array_type_CH2, "3950"));
    EXPECT_EQ(w.ui().Array_type_CH1->text(), "3950");
    w.ui().Command66->click();
    ASSERT_TRUE(WaitText(w.ui().RES1, "10050"));
    EXPECT_EQ(w.ui().RES0->text(), "10000");
}

// -2048 is the sentinel (-204.8 degrees at 0.1 degree); a type K thermocouple reads
// -250 degrees as -2500.
TEST_F(WindowWithSim, ReadingsBelowTheSentinelAreShown) {
    // CH2 sits exactly on the sentinel and must show the error text, while CH1 lies below it and
    // must show its number. A check for "at or below -2048" would therefore fail here.
    Start({"--model", "K", "--ch1", "-250", "--ch2", "-204.8"});
    frmMain& w = *window;
    w.ui().MODEL_X->setCurrentIndex(4);
    // Qt sends activated for a user's choice, not for setCurrentIndex, so the test emits it to run
    // the window's handler.
    emit w.ui().MODEL_X->activated(4);
    w.ui().Command12->click();
    ASSERT_TRUE(WaitText(w.ui().CH1, "-250")) << sim->Log();
    EXPECT_EQ(w.ui().CH2->text(), QString::fromUtf8("错误"));
}

// The parity chosen in the window is the one the line carries, as the simulator reads it
// on its side of the pty: only the module's own is answered.
TEST_F(WindowWithSim, TheParityChosenIsTheLines) {
    Start({"--parity", "odd"});
    frmMain& w = *window;
    const QString notAnswered = "line setting differs, not answered";
    for (const char* parity : {"Odd", "Even", "None"}) {
        SCOPED_TRACE(parity);
        // The parity is changed while the port is closed, and the reopened port then carries it.
        w.ui().cmdClosePort->click();
        w.ui().Parity->setCurrentIndex(w.ui().Parity->findText(parity));
        ASSERT_TRUE(rig->Open());
        // Overwrites the 25 of an earlier read, so the wait below needs a fresh value.
        w.ui().CH1->setText("x");
        // The log keeps growing over the passes, so the count is taken before the click. A refusal
        // logged in the Even pass then cannot satisfy the None pass.
        const int refused = QString::fromStdString(sim->Log()).count(notAnswered);
        w.ui().Command8->click();
        if (QString(parity) == "Odd") {
            EXPECT_TRUE(WaitText(w.ui().CH1, "25")) << sim->Log();
        } else {
            // A refused request brings no reply to wait for, so the simulator's log is the
            // evidence that the frame arrived and was turned down.
            EXPECT_TRUE(WaitUntil(
                [&] { return QString::fromStdString(sim->Log()).count(notAnswered) > refused; },
                10000))
                << sim->Log();
        }
    }
}

TEST_F(WindowWithSim, SensorTypeOfAThermocoupleModel) {
    Start({"--model", "K"});
    frmMain& w = *window;
    w.ui().MODEL_X->setCurrentIndex(4);
    emit w.ui().MODEL_X->activated(4);
    w.ui().Command10->click();
    ASSERT_TRUE(WaitUntil([&] { return w.ui().sensor_TYPE->currentText() == "K"; }, 10000));
}

TEST_F(WindowWithSim, WritesReachTheModule) {
    Start();
    frmMain& w = *window;
    // The two values differ in sign and size, so mixed-up channels would show.
    w.ui().just1->setText("-0.5");
    w.ui().just2->setText("1.25");
    w.ui().Command19->click();
    // This write is followed through its logged reply, not through a field. It is the first
    // exchange of the test, hence a count of 1.
    ASSERT_TRUE(
        WaitUntil([&] { return w.MonitorText().count(QString::fromUtf8("接收")) == 1; }, 10000));
    w.ui().Command22->click();
    ASSERT_TRUE(WaitText(w.ui().just2, "1.25"));
    EXPECT_EQ(w.ui().just1->text(), "-0.5");

    w.ui().Update_speed->setText("7");
    w.ui().Command16->click();
    // The earlier write and the read by Command22 logged two replies, so this write's is the
    // third. An exchange added above would change the number.
    ASSERT_TRUE(
        WaitUntil([&] { return w.MonitorText().count(QString::fromUtf8("接收")) == 3; }, 10000));
    w.ui().Command15->click();
    ASSERT_TRUE(WaitText(w.ui().Update_speed, "7"));
}

TEST_F(WindowWithSim, EverySettingIsWrittenAndReadBack) {
    Start({"--model", "D"});
    frmMain& w = *window;
    w.ui().Array_type_CH1->setText("3977");
    ASSERT_TRUE(ClickAndWaitReply(w.ui().Command26));
    ASSERT_TRUE(ClickAndWaitReply(w.ui().Command27));
    EXPECT_EQ(w.ui().Array_type_CH1->text(), "3977");

    w.ui().MODEL_X->setCurrentIndex(1);
    emit w.ui().MODEL_X->activated(1);
    w.ui().sensor_TYPE->setCurrentIndex(3);
    ASSERT_TRUE(ClickAndWaitReply(w.ui().Command11));
    ASSERT_TRUE(ClickAndWaitReply(w.ui().Command10));
    EXPECT_EQ(w.ui().sensor_TYPE->currentText(), "SHT4x");

    w.ui().usart_PS->setCurrentIndex(2);
    ASSERT_TRUE(ClickAndWaitReply(w.ui().Command60));
    // Clears the selection, so EVEN must come from the read and not from the choice made before
    // the write.
    w.ui().usart_PS->setCurrentIndex(-1);
    ASSERT_TRUE(ClickAndWaitReply(w.ui().Command57));
    EXPECT_EQ(w.ui().usart_PS->currentText(), "EVEN");

    w.ui().fhGPRSaddr->setText("9");
    ASSERT_TRUE(ClickAndWaitReply(w.ui().Command21));
    // Requests go to the new address only after the write has been answered. The address comes
    // last in this test because any later exchange would also have to use 9.
    w.ui().Slaveaddr->setText("9");
    ASSERT_TRUE(ClickAndWaitReply(w.ui().Command20));
    EXPECT_EQ(w.ui().fhGPRSaddr->text(), "9");
}

TEST_F(WindowWithSim, RestartThenCommunicationResetSucceeds) {
    // Starting at address 4 makes the return to address 1 a visible effect of the reset.
    Start({"--address", "4"});
    frmMain& w = *window;
    w.ui().Slaveaddr->setText("4");
    ASSERT_TRUE(ClickAndWaitReply(w.ui().Command59)) << sim->Log();
    // Sent within two seconds of the restart, which counts as power-up.
    ASSERT_TRUE(ClickAndWaitReply(w.ui().Command61)) << sim->Log();
    // One message for two exchanges: the restart shows none, the reset reports success. The size
    // is asserted first because the next line indexes the vector.
    ASSERT_EQ(rig->messages.size(), 1u);
    EXPECT_EQ(rig->messages[0], QString::fromUtf8("复位成功"));
    w.ui().Slaveaddr->setText("1");
    ASSERT_TRUE(ClickAndWaitReply(w.ui().Command20));
    EXPECT_EQ(w.ui().fhGPRSaddr->text(), "1") << "the module is back at address 1";
}

// A module whose firmware takes other codes, and the window set up for them.
TEST_F(WindowWithSim, StoredCodesReachAModuleWithOtherCodes) {
    // The codes are stored before Start, since the window is in use from then on.
    storedSettings = {{"RestartCode", "0x1234"}, {"CommResetCode", "0xBEEF"}};
    Start({"--restart-code", "0x1234", "--reset-code", "0xBEEF"});
    frmMain& w = *window;
    ASSERT_TRUE(ClickAndWaitReply(w.ui().Command59)) << sim->Log();
    ASSERT_TRUE(ClickAndWaitReply(w.ui().Command61)) << sim->Log();
    const QString monitor = w.MonitorText();
    // The code 0x1234 travels high byte first as 12 34, after address 01, function 06 and register
    // 0x0025. The leading newline ties the match to the start of a logged frame, and the CRC after
    // the last space is left open.
    EXPECT_TRUE(monitor.contains(u"\n01 06 00 25 12 34 ")) << monitor.toStdString();
    EXPECT_TRUE(monitor.contains(u"\n01 06 01 09 BE EF ")) << monitor.toStdString();
    EXPECT_EQ(sim->Log().find("refused"), std::string::npos) << sim->Log();
    ASSERT_EQ(rig->messages.size(), 1u);
    EXPECT_EQ(rig->messages[0], QString::fromUtf8("复位成功"));
}

// Without the settings the defaults go out, and that module refuses them: no success.
TEST_F(WindowWithSim, DefaultCodesAreRefusedByAModuleWithOtherCodes) {
    Start({"--restart-code", "0x1234", "--reset-code", "0xBEEF"});
    frmMain& w = *window;
    // A refusal is a reply too, so this wait succeeds although the reset does not.
    ASSERT_TRUE(ClickAndWaitReply(w.ui().Command61)) << sim->Log();
    // A Modbus exception sets the top bit of the function code, turning 06 into 86. The 03 after
    // it means an illegal data value.
    EXPECT_TRUE(w.MonitorText().contains(u"\n01 86 03 ")) << w.MonitorText().toStdString();
    EXPECT_NE(sim->Log().find("communication reset with 0xA55A refused"), std::string::npos)
        << sim->Log();
    // The success message must depend on the kind of reply, not merely on one arriving.
    EXPECT_TRUE(rig->messages.empty());
}

} // namespace
