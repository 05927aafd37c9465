// The real window, the real serial layer and tm60-sim over a pseudo-terminal.
#include "request_engine.h"
#include "sim_window_fixture.h"

#include <QCheckBox>
#include <QElapsedTimer>

namespace {

TEST_F(WindowWithSim, ReadsShowTheSimulatorsValues) {
    Start({"--ch1", "25.0", "--ch2", "25.3"});
    frmMain& w = *window;
    QElapsedTimer clickToValue;
    clickToValue.start();
    w.Command8->click();
    ASSERT_TRUE(WaitText(w.CH1, "25")) << sim->Log();
    // Quiet gap (>100 ms, seen at a 50 ms poll) plus the 300 ms response timer.
    EXPECT_GE(clickToValue.elapsed(), 400);
    const QString monitor = w.MonitorText();
    EXPECT_TRUE(monitor.contains(QString::fromUtf8("发送: \n01 03 00 28 00 01 04 02\n")));
    EXPECT_TRUE(monitor.contains(QString::fromUtf8("接收: \n01 03 02 00 FA 38 07\n")));

    w.Command12->click();
    ASSERT_TRUE(WaitText(w.CH2, "25.3"));
    EXPECT_EQ(w.CH1->text(), "25");
    w.temp_High->setChecked(true);
    w.Command12->click();
    ASSERT_TRUE(WaitText(w.CH2, "25.3", 10000) && WaitText(w.CH1, "25"));
    EXPECT_EQ(w.CH2->palette().color(QPalette::Text), QColor(255, 0, 0));

    w.Command2->click();
    ASSERT_TRUE(WaitText(w.just1, "0"));
    w.Command7->click();
    ASSERT_TRUE(WaitUntil([&] { return w.bt->currentText() == "9600"; }, 10000));
    w.Command54->click();
    ASSERT_TRUE(WaitText(w.Array_type_CH2, "3950"));
    EXPECT_EQ(w.Array_type_CH1->text(), "3950");
    w.Command66->click();
    ASSERT_TRUE(WaitText(w.RES1, "10050"));
    EXPECT_EQ(w.RES0->text(), "10000");
}

TEST_F(WindowWithSim, SensorTypeOfAThermocoupleModel) {
    Start({"--model", "K"});
    frmMain& w = *window;
    w.MODEL_X->setCurrentIndex(4);
    emit w.MODEL_X->activated(4);
    w.Command10->click();
    ASSERT_TRUE(WaitUntil([&] { return w.sensor_TYPE->currentText() == "K"; }, 10000));
}

TEST_F(WindowWithSim, WritesReachTheModule) {
    Start();
    frmMain& w = *window;
    w.just1->setText("-0.5");
    w.just2->setText("1.25");
    w.Command19->click();
    ASSERT_TRUE(
        WaitUntil([&] { return w.MonitorText().count(QString::fromUtf8("接收")) == 1; }, 10000));
    w.Command22->click();
    ASSERT_TRUE(WaitText(w.just2, "1.25"));
    EXPECT_EQ(w.just1->text(), "-0.5");

    w.Update_speed->setText("7");
    w.Command16->click();
    ASSERT_TRUE(
        WaitUntil([&] { return w.MonitorText().count(QString::fromUtf8("接收")) == 3; }, 10000));
    w.Command15->click();
    ASSERT_TRUE(WaitText(w.Update_speed, "7"));
}

TEST_F(WindowWithSim, EverySettingIsWrittenAndReadBack) {
    Start({"--model", "D"});
    frmMain& w = *window;
    w.Array_type_CH1->setText("3977");
    ASSERT_TRUE(ClickAndWaitReply(w.Command26));
    ASSERT_TRUE(ClickAndWaitReply(w.Command27));
    EXPECT_EQ(w.Array_type_CH1->text(), "3977");

    w.MODEL_X->setCurrentIndex(1);
    emit w.MODEL_X->activated(1);
    w.sensor_TYPE->setCurrentIndex(3);
    ASSERT_TRUE(ClickAndWaitReply(w.Command11));
    ASSERT_TRUE(ClickAndWaitReply(w.Command10));
    EXPECT_EQ(w.sensor_TYPE->currentText(), "SHT4x");

    w.usart_PS->setCurrentIndex(2);
    ASSERT_TRUE(ClickAndWaitReply(w.Command60));
    w.usart_PS->setCurrentIndex(-1);
    ASSERT_TRUE(ClickAndWaitReply(w.Command57));
    EXPECT_EQ(w.usart_PS->currentText(), "EVEN");

    w.fhGPRSaddr->setText("9");
    ASSERT_TRUE(ClickAndWaitReply(w.Command21));
    w.Slaveaddr->setText("9");
    ASSERT_TRUE(ClickAndWaitReply(w.Command20));
    EXPECT_EQ(w.fhGPRSaddr->text(), "9");
}

TEST_F(WindowWithSim, RestartThenCommunicationResetSucceeds) {
    Start({"--address", "4"});
    frmMain& w = *window;
    w.Slaveaddr->setText("4");
    ASSERT_TRUE(ClickAndWaitReply(w.Command59)) << sim->Log();
    // Sent within two seconds of the restart, which counts as power-up.
    ASSERT_TRUE(ClickAndWaitReply(w.Command61)) << sim->Log();
    ASSERT_EQ(rig->messages.size(), 1u);
    EXPECT_EQ(rig->messages[0], QString::fromUtf8("复位成功"));
    w.Slaveaddr->setText("1");
    ASSERT_TRUE(ClickAndWaitReply(w.Command20));
    EXPECT_EQ(w.fhGPRSaddr->text(), "1") << "the module is back at address 1";
}

// A module whose firmware takes other codes, and the window set up for them.
TEST_F(WindowWithSim, StoredCodesReachAModuleWithOtherCodes) {
    storedSettings = {{"RestartCode", "0x1234"}, {"CommResetCode", "0xBEEF"}};
    Start({"--restart-code", "0x1234", "--reset-code", "0xBEEF"});
    frmMain& w = *window;
    ASSERT_TRUE(ClickAndWaitReply(w.Command59)) << sim->Log();
    ASSERT_TRUE(ClickAndWaitReply(w.Command61)) << sim->Log();
    const QString monitor = w.MonitorText();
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
    ASSERT_TRUE(ClickAndWaitReply(w.Command61)) << sim->Log();
    EXPECT_TRUE(w.MonitorText().contains(u"\n01 86 03 ")) << w.MonitorText().toStdString();
    EXPECT_NE(sim->Log().find("communication reset with 0xA55A refused"), std::string::npos)
        << sim->Log();
    EXPECT_TRUE(rig->messages.empty());
}

TEST_F(WindowWithSim, FaultsChangeNothingButTheLog) {
    Start({"--exception", "2"});
    frmMain& w = *window;
    w.Command8->click();
    ASSERT_TRUE(WaitUntil([&] { return w.MonitorText().contains("01 83 02 C0 F1"); }, 10000));
    EXPECT_EQ(w.CH1->text(), " ") << "an exception reply is logged and decodes nothing";

    sim->SetFaults("--bad-crc");
    Idle(200); // the simulator picks the change up

    w.Command9->click();
    const QString before = w.MonitorText();
    Idle(1500);
    EXPECT_EQ(w.CH2->text(), " ");
    EXPECT_EQ(w.MonitorText(), before) << "a corrupted reply is not logged";

    sim->SetFaults("--split 200");
    Idle(200);
    w.Command9->click();
    ASSERT_TRUE(WaitText(w.CH2, "25.3")) << "a reply in two bursts is one block";
}

} // namespace
