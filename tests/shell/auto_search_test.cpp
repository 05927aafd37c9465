// The window's auto search on the scripted library, in virtual time: the monitor lines,
// the selections, the shared timer and the detector's release.
#include "autodetect/auto_detect.h"
#include "device/request_engine.h"
#include "serial/serial_port.h"
#include "serial/ui_timer.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/virtual_timers.h"
#include "tests/support/window_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// ScanLines() drops as many characters as this text has, without comparing them. If the notice in
// the window changes length, the scan texts compared below shift with it.
const QString kNotice = QString::fromUtf8(
    "本软件不支持43000波特率\n传感器B值可随便设置,正负温测量，\n温度精确到一位小数点\n");
const std::vector<unsigned char> kReadReply = {0x01, 0x03, 0x0A, 0x00, 0xFA, 0x00, 0xFD, 0x00,
                                               0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};

// The two lines of an attempt with nothing between them, which fits an attempt that got no answer.
// Each arg() call replaces both places of its number, so port and baud are given once.
QString Attempt(int port, int baud, const char* result) {
    return QString::fromUtf8("开始检测: COM-%1, 波特率 = %2\n完成检测: COM-%1, 波特率 = %2, %3\n")
        .arg(port)
        .arg(baud)
        .arg(QString::fromUtf8(result));
}

class AutoSearch : public WindowFixture {
protected:
    // Set lib.openable before calling this, as the port list is filled from it during the load.
    // The four fields get values that differ from their cleared state, so ExpectFieldsCleared()
    // can tell that the scan reset them. The peer is pumped as virtual time passes, which is how
    // its answers arrive.
    frmMain& LoadDriven() {
        frmMain& w = Load();
        timers.Add(w.ui().timerPCComm);
        timers.Add(w.ui().Timer1);
        timers.everyMs = [this] { peer.Pump(); };
        w.ui().CH1->setText("25");
        w.ui().just1->setText("1.5");
        w.ui().fhGPRSaddr->setText("7");
        w.ui().bt->setCurrentIndex(3);
        return w;
    }
    bool Finished() { return window->MonitorText().endsWith(QString::fromUtf8("检测完成!\n")); }
    // Gives the scan up to 20 virtual minutes, that is 1,200,000 ms, and returns false if the
    // closing line has not appeared by then.
    bool RunScan() {
        window->ui().Command1->click();
        return timers.Run([this] { return Finished(); }, 20 * 60 * 1000);
    }
    QString ScanLines() { return window->MonitorText().mid(kNotice.size()); }
    // A cleared text field holds one blank, not an empty string.
    void ExpectFieldsCleared() {
        EXPECT_EQ(window->ui().CH1->text(), " ");
        EXPECT_EQ(window->ui().just1->text(), " ");
        EXPECT_EQ(window->ui().fhGPRSaddr->text(), " ");
        EXPECT_EQ(window->ui().bt->currentIndex(), 0);
    }

    // Both members refer to lib and clock of the base fixture, which is constructed before them
    // and destroyed after them.
    ScriptedPeer peer{lib, clock};
    VirtualTimers timers{clock};
};

TEST_F(AutoSearch, NoPortOpensGivesSixteenPairsThenDone) {
    lib.openable = {};
    frmMain& w = LoadDriven();
    ASSERT_TRUE(RunScan());
    QString expected;
    // A port that does not open is tried once, at 300, and the scan moves on. That makes 16
    // attempts of two lines each, then the closing line.
    for (int p = 1; p <= 16; ++p)
        expected += Attempt(p, 300, "通讯超时");
    expected += QString::fromUtf8("检测完成!\n");
    EXPECT_EQ(ScanLines(), expected);
    ExpectFieldsCleared();
    EXPECT_EQ(w.autoDetector(), nullptr);
    EXPECT_TRUE(w.ui().Command1->isEnabled());
    EXPECT_FALSE(w.ui().Command1->isVisible());
    EXPECT_EQ(w.engine()->RequestCode(), device::kScanCode);
    EXPECT_FALSE(w.ui().Timer1->enabled());
}

TEST_F(AutoSearch, ModuleOnPortThreeAt9600IsSelected) {
    lib.openable = {3, 5};
    // The list holds COM3 and COM5, and the stored "1" selects the second. The scan therefore
    // starts from COM5, and the change to COM3 is visible.
    StoreSetting("ComPort", "1");
    frmMain& w = LoadDriven();
    ASSERT_EQ(w.ui().ComboPort->currentText(), "COM5");
    peer.AnswerAt(3, 9600, kReadReply);
    ASSERT_TRUE(RunScan());

    QString expected = Attempt(1, 300, "通讯超时") + Attempt(2, 300, "通讯超时");
    // Port 3 opens, so the scan climbs through the speeds: five timeouts from 300 to 4800, then
    // the answer at 9600.
    for (int b : {300, 600, 1200, 2400, 4800})
        expected += Attempt(3, b, "通讯超时");
    expected +=
        QString::fromUtf8("开始检测: COM-3, 波特率 = 9600\n收到: \n    ") +
        QString::fromStdString(GetHEXString(ByteArray(kReadReply.begin(), kReadReply.end()))) +
        QString::fromUtf8("\n完成检测: COM-3, 波特率 = 9600, 通讯正常\n检测完成!\n");
    EXPECT_EQ(ScanLines(), expected);
    EXPECT_EQ(w.ui().ComboPort->currentText(), "COM3");
    EXPECT_EQ(w.ui().Combt->currentText(), "9600");
    ExpectFieldsCleared();
    // The scan only selects: the port stays closed.
    EXPECT_FALSE(w.comm()->PortOpen());
    EXPECT_TRUE(lib.isOpen.empty());
    EXPECT_EQ(w.ui().Timer1->interval(), cAutoComm::kTakeInIntervalMs);
}

TEST_F(AutoSearch, FoundPortMissingFromTheListKeepsThePortSelection) {
    lib.openable = {5};
    frmMain& w = LoadDriven();
    // Changed after the load, so the list still shows COM5 alone while the scan can open port 1.
    // The speed can then be selected but the port cannot.
    lib.openable = {1};
    // One byte is enough for the scan to count the port as found.
    peer.AnswerAt(1, 115200, {0x55});
    ASSERT_TRUE(RunScan());
    EXPECT_EQ(w.ui().ComboPort->currentText(), "COM5");
    EXPECT_EQ(w.ui().Combt->currentText(), "115200");
    EXPECT_TRUE(ScanLines().contains(QString::fromUtf8("收到: \n    55\n")));
}

// The window subscribed to Timer1 first: its handler stops the timer, the detector's
// then starts it again. The other order would stall the scan after its first attempt.
TEST_F(AutoSearch, DetectorRestartsTimer1AfterTheWindowStopsIt) {
    lib.openable = {};
    frmMain& w = LoadDriven();
    w.ui().Command1->click();
    ASSERT_TRUE(w.ui().Timer1->enabled());
    // A single tick delivered by hand shows the state right after both handlers ran, before a
    // further tick can change it.
    w.ui().Timer1->deliverTick();
    EXPECT_TRUE(w.ui().Timer1->enabled());
    EXPECT_EQ(w.ui().Timer1->interval(), cAutoComm::kStepIntervalMs);
    EXPECT_TRUE(ScanLines().endsWith(Attempt(1, 300, "通讯超时")));
}

TEST_F(AutoSearch, DetectorReceivesNothingAfterAllOK) {
    lib.openable = {1};
    frmMain& w = LoadDriven();
    peer.AnswerAt(1, 300, kReadReply);
    w.ui().Command1->click();
    // A QPointer turns null when its object is deleted, so the release can be observed without
    // touching freed memory.
    QPointer<cAutoComm> detector = w.autoDetector();
    ASSERT_TRUE(detector);
    int raised = 0;
    QObject::connect(detector, &cAutoComm::StartDetect, [&] { ++raised; });
    QObject::connect(detector, &cAutoComm::EndDetect, [&] { ++raised; });
    QObject::connect(detector, &cAutoComm::AllOK, [&] { ++raised; });
    ASSERT_TRUE(timers.Run([this] { return Finished(); }, 60000));
    ASSERT_TRUE(detector); // released later, not inside its own handler
    const QString done = w.MonitorText();
    // The signals of the scan itself do not matter here; from now on the count must stay at zero.
    raised = 0;

    // A tick and a burst after the end.
    w.ui().Timer1->start();
    w.ui().Timer1->deliverTick();
    lib.Deliver({0x01, 0x02});
    w.comm()->OpenComm(1, 9600, 0, 0);
    // The condition is never met, so the full 1000 virtual ms pass and a late reaction has time to
    // show.
    timers.Run([] { return false; }, 1000);
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(detector->DetectState(), cAutoComm::Idle);
    EXPECT_FALSE(w.ui().Timer1->enabled());
    EXPECT_EQ(w.MonitorText(), done);

    // Carries out the pending deleteLater() at once. The checks that use the detector have to
    // stand before this line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(detector);
}

TEST_F(AutoSearch, ClosingTheWindowMidScanStopsIt) {
    lib.openable = {1, 2};
    frmMain& w = LoadDriven();
    w.ui().Command1->click();
    // Run into the wait for the second answer, then let the close arrive while the next
    // attempt lets pending events run.
    ASSERT_TRUE(timers.Run([this] { return lib.written.size() == 2; }, 60000));
    // Queued, so the close does not run here but when events are next processed, inside the scan.
    // The call count taken below is therefore still the one from before the close.
    QMetaObject::invokeMethod(
        &w, [&w] { w.close(); }, Qt::QueuedConnection);
    const std::size_t callsAtClose = lib.calls.size();
    timers.Run([] { return false; }, 20000);
    EXPECT_TRUE(lib.isOpen.empty());
    EXPECT_EQ(w.comm(), nullptr);
    EXPECT_EQ(w.autoDetector(), nullptr);
    // After the close only closing calls reached the library, and no further probe.
    for (std::size_t i = callsAtClose; i < lib.calls.size(); ++i)
        EXPECT_EQ(lib.calls[i].rfind("sio_close", 0), 0u) << lib.calls[i];
    EXPECT_EQ(lib.written.size(), 2u);
    // Destroys the already closed window while the peer and the timers still exist.
    window.reset();
}

} // namespace
