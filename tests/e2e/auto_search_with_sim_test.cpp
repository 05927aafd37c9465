// The auto search through the real serial layer against tm60-sim behind COM2.
#include "tests/support/line_client.h"
#include "tests/support/qt_print.h"
#include "tests/support/sim_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(AutoSearchWithSim, FindsTheModuleOnCom2At9600) {
    SimWindow rig({"--baud", "9600", "--ch1", "25.0"}, 2); // COM1 has no device
    ASSERT_TRUE(rig.settings.valid());
    ASSERT_TRUE(rig.sim.running());
    frmMain& w = rig.window;
    const SimProcess& sim = rig.sim;
    const std::vector<QString>& messages = rig.messages;
    ASSERT_EQ(w.ui().ComboPort->currentText(), "COM2");
    w.ui().Combt->setCurrentText("300");
    const int start = w.MonitorText().size();

    // The button stays hidden; its handler is what a click would run.
    w.Command1_Click();
    ASSERT_TRUE(WaitUntil(
        [&] { return w.MonitorText().endsWith(QString::fromUtf8("检测完成!\n")); }, 60000))
        << w.MonitorText().toStdString() << sim.Log();

    const QStringList lines = w.MonitorText().mid(start).split('\n', Qt::SkipEmptyParts);
    QStringList expected = {QString::fromUtf8("开始检测: COM-1, 波特率 = 300"),
                            QString::fromUtf8("完成检测: COM-1, 波特率 = 300, 通讯超时")};
    for (int b : {300, 600, 1200, 2400, 4800}) {
        expected << QString::fromUtf8("开始检测: COM-2, 波特率 = %1").arg(b)
                 << QString::fromUtf8("完成检测: COM-2, 波特率 = %1, 通讯超时").arg(b);
    }
    expected << QString::fromUtf8("开始检测: COM-2, 波特率 = 9600") << QString::fromUtf8("收到: ");
    ASSERT_GE(lines.size(), expected.size() + 3);
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    // The module answers the probe to address 0 from its own address, five registers.
    EXPECT_TRUE(lines[expected.size()].startsWith("    01 03 0A "))
        << lines[expected.size()].toStdString();
    EXPECT_EQ(lines[expected.size() + 1],
              QString::fromUtf8("完成检测: COM-2, 波特率 = 9600, 通讯正常"));
    EXPECT_EQ(lines.size(), expected.size() + 3);

    EXPECT_EQ(w.ui().ComboPort->currentText(), "COM2");
    EXPECT_EQ(w.ui().Combt->currentText(), "9600");
    EXPECT_TRUE(w.ui().Command1->isEnabled());
    EXPECT_TRUE(messages.empty());

    // The found setting works: open it and read.
    w.ui().cmdOpenPort->click();
    ASSERT_TRUE(w.comm()->PortOpen());
    w.ui().Slaveaddr->setText("1");
    w.ui().Command8->click();
    EXPECT_TRUE(WaitUntil([&] { return w.ui().CH1->text() == "25"; }, 10000)) << sim.Log();
}

} // namespace
