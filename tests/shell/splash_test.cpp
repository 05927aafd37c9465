// The splash and the start sequence on the scripted library: the countdown with
// delivered ticks, clicks, re-activation, the link, and the program's end.
#include "serial/ui_timer.h"
#include "shell/maker_info.h"
#include "shell/module1.h"
#include "shell/splash_screen.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_serial_library.h"
#include "tests/support/qt_print.h"
#include "tests/support/temporary_settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// One recorded request to open the link, with the arguments in the order in which the splash
// passes them.
struct OpenCall {
    QString file;
    QString directory;
    int showCommand;
};

// Runs the start sequence without waiting for real time: a test delivers the countdown's ticks
// itself and watches the splash, the main window and the library calls.
class Splash : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings.valid());
        lib.openable = {1};
        // The sink records the text first and then runs onMessage, so a test can act while the
        // code that raised the message is still waiting for the sink to return.
        program.setMessageSink([this](const QString& t, QMessageBox::Icon, const QString&) {
            messages.push_back(t);
            if (onMessage)
                onMessage();
        });
    }
    // Objects handed to deleteLater are normally destroyed by a running event loop, which most of
    // these tests do not have. Sending the pending deletions here destroys them while the
    // fixture's members still exist and keeps them out of the next test.
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Main has to run first because it creates the splash that is dereferenced next. The handler
    // set here records link clicks in opened, so no browser is started. Tests go on reading the
    // returned reference after the splash has closed.
    frmSplash& Start() {
        program.Main();
        frmSplash& s = *program.splash();
        s.setShellOpen([this](const QString& f, const QString& d, int cmd) {
            opened.push_back({f, d, cmd});
        });
        return s;
    }
    // Delivers up to n ticks, as long as the countdown runs.
    void Ticks(int n) {
        // The timer is checked again before each tick because a tick can stop it; surplus ticks
        // are then dropped, as they would be with a real stopped timer.
        for (int i = 0; i < n && program.splash()->Timer1->enabled(); ++i)
            program.splash()->Timer1->deliverTick();
    }
    void ClickPicture() {
        // The point lies on the picture, which is 641 pixels high; the frame, where clicks do not
        // close the splash, starts at y = 642.
        QTest::mouseClick(program.splash(), Qt::LeftButton, {}, QPoint(200, 300));
    }
    // Looks at the top-level windows of the whole process, so a window left visible by something
    // else would count as well.
    static bool AnyWindowVisible() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                return true;
        return false;
    }

    // The order of these members matters: settings, lib and clock are built before program and, as
    // members are destroyed in reverse, outlive it.
    TemporarySettings settings;
    FakeSerialLibrary lib;
    FakeClock clock;
    Module1::Program program{lib, clock};
    std::vector<QString> messages;
    std::function<void()> onMessage;
    std::vector<OpenCall> opened;
};

TEST_F(Splash, WindowAndControls) {
    frmSplash& s = Start();
    EXPECT_TRUE(s.windowFlags() & Qt::FramelessWindowHint);
    // The window type is a group of bits that share values, so it is masked out and compared as a
    // whole; testing the Tool bits alone could match other types.
    EXPECT_EQ(s.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(s.windowTitle(), "Form1");
    EXPECT_EQ(s.size(), QSize(801, 712));
    EXPECT_EQ(s.minimumSize(), s.maximumSize());
    EXPECT_EQ(s.picture().size(), QSize(800, 641));
    EXPECT_EQ(s.Frame1->title(), QString::fromUtf8("版权信息"));
    EXPECT_EQ(s.Frame1->geometry(), QRect(0, 642, 802, 67));
    EXPECT_EQ(s.Label1->text(), QString::fromUtf8("TM60 温度变送模块调试软件 ") +
                                    QString::fromUtf8(maker::kCompanyName) + " V1.0");
    EXPECT_EQ(s.labURL->text(), QString::fromUtf8(maker::kWebAddress));
    EXPECT_TRUE(s.labURL->alignment() & Qt::AlignRight);
    EXPECT_EQ(s.labURL->pos(), QPoint(346, 36));
    // The address must fit its label at whatever font is in use, so the width is compared with the
    // measured text, not with a fixed number.
    EXPECT_GE(s.labURL->width(), s.labURL->fontMetrics().horizontalAdvance(s.labURL->text()));
    EXPECT_EQ(s.Timer1->interval(), 100);
}

TEST_F(Splash, MainWindowAtTick15AndCloseAt20) {
    frmSplash& s = Start();
    EXPECT_TRUE(program.SplashActive());
    ASSERT_TRUE(s.Timer1->enabled());
    // One tick short of the threshold nothing may have started: there is no main window and no
    // call to the library.
    Ticks(14);
    EXPECT_EQ(program.mainWindow(), nullptr);
    EXPECT_TRUE(lib.calls.empty());

    Ticks(1);
    ASSERT_NE(program.mainWindow(), nullptr);
    EXPECT_TRUE(program.mainWindow()->isVisible());
    EXPECT_TRUE(program.mainWindow()->loaded());
    EXPECT_TRUE(lib.Called("sio_open"));
    // SplashActive turns false at tick 15 although the splash stays on the screen until tick 20,
    // so it does not tell whether the splash is visible.
    EXPECT_FALSE(program.SplashActive());
    EXPECT_TRUE(s.isVisible());

    // These are ticks 16 to 19; the single tick after them is the 20th, which closes the splash,
    // stops the timer and sets the count back to 0.
    Ticks(4);
    EXPECT_TRUE(s.isVisible());
    Ticks(1);
    EXPECT_FALSE(s.isVisible());
    EXPECT_FALSE(s.Timer1->enabled());
    EXPECT_EQ(s.tickCount(), 0);
    EXPECT_TRUE(program.mainWindow()->isVisible());
}

TEST_F(Splash, ClickBeforeTick15EndsWithoutMainWindow) {
    frmSplash& s = Start();
    Ticks(10);
    ClickPicture();
    EXPECT_FALSE(s.isVisible());
    EXPECT_FALSE(s.Timer1->enabled());
    EXPECT_EQ(program.mainWindow(), nullptr);
    EXPECT_TRUE(lib.calls.empty()); // no port probed, nothing loaded
    EXPECT_FALSE(AnyWindowVisible());
}

// After 17 ticks the main window is already loaded, so the click takes away the splash alone.
TEST_F(Splash, ClickBetween15And20LeavesTheMainWindow) {
    frmSplash& s = Start();
    Ticks(17);
    ClickPicture();
    EXPECT_FALSE(s.isVisible());
    ASSERT_NE(program.mainWindow(), nullptr);
    EXPECT_TRUE(program.mainWindow()->isVisible());
}

TEST_F(Splash, ClicksOnTheFrameDoNotClose) {
    frmSplash& s = Start();
    QTest::mouseClick(s.Frame1, Qt::LeftButton, {}, QPoint(700, 50));
    QTest::mouseClick(s.Label1, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(s.isVisible());
    EXPECT_TRUE(s.Timer1->enabled());
}

// Once the main window is up, bringing the splash forward freezes the count at 16, and the splash
// then stays until it is clicked. Sending the event directly avoids depending on the window
// system.
TEST_F(Splash, ReactivationAfterTick15StopsTheCountdown) {
    frmSplash& s = Start();
    Ticks(16);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&s, &activate);
    EXPECT_FALSE(s.Timer1->enabled());
    EXPECT_EQ(s.tickCount(), 16);
    EXPECT_TRUE(s.isVisible());
    ClickPicture();
    EXPECT_FALSE(s.isVisible());
}

// When a message box closes, focus comes back to the splash by itself; the user did not
// bring it forward, so the countdown goes on.
TEST_F(Splash, FocusBackFromAMessageBoxKeepsCounting) {
    frmSplash& s = Start();
    // Real activation is needed here, because what counts is which window had the focus before the
    // splash. Each wait lets one change of focus arrive before the next is caused.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    Ticks(16);
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.mainWindow()));
    QMessageBox box(QMessageBox::Information, QString::fromUtf8("警告"), QStringLiteral("x"));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    // The window manager hands the focus from the closing box to the splash.
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    box.hide();
    EXPECT_TRUE(s.Timer1->enabled());
    Ticks(4);
    EXPECT_FALSE(s.isVisible());
}

// The counterpart of the message box case: the focus comes straight from the main window, which
// counts as the user bringing the splash forward.
TEST_F(Splash, MovingFromTheMainWindowToTheSplashStopsTheCountdown) {
    frmSplash& s = Start();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    Ticks(16);
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.mainWindow()));
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    EXPECT_FALSE(s.Timer1->enabled());
    EXPECT_TRUE(s.isVisible());
}

TEST_F(Splash, ReactivationBeforeTick15KeepsCounting) {
    frmSplash& s = Start();
    Ticks(5);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&s, &activate);
    EXPECT_TRUE(s.Timer1->enabled());
    // 5 + 15 = 20, so the splash closes only if the activation neither stopped the count nor set
    // it back; a restarted count would stand at 15 with the splash still open.
    Ticks(15);
    EXPECT_FALSE(s.isVisible());
}

// The load inside tick 15 waits on "未发现串口!"; the box's loop keeps the timer ticking,
// but the countdown holds until the load has ended.
TEST_F(Splash, CountdownHoldsWhileTheLoadWaitsOnItsMessage) {
    lib.openable = {};
    frmSplash& s = Start();
    // The -1 shows up in the check below if the message hook never runs.
    int countDuringLoad = -1;
    // If these ten ticks counted, the count would pass 20 in the middle of the load and close the
    // splash. A single recorded message also shows that they do not start a second load.
    onMessage = [&] {
        for (int i = 0; i < 10; ++i)
            s.Timer1->deliverTick();
        countDuringLoad = s.tickCount();
    };
    Ticks(15);
    ASSERT_EQ(messages, std::vector<QString>{QString::fromUtf8("未发现串口!")});
    EXPECT_EQ(countDuringLoad, 15);
    EXPECT_TRUE(s.isVisible());
    Ticks(4);
    EXPECT_TRUE(s.isVisible());
    Ticks(1);
    EXPECT_FALSE(s.isVisible());
    EXPECT_TRUE(program.mainWindow()->isVisible());
}

// The label handles its own click: the address is opened, and the splash neither closes, as it
// does for a click on the picture, nor stops counting.
TEST_F(Splash, LinkOpensTheAddressAndTheCountdownGoesOn) {
    frmSplash& s = Start();
    Ticks(3);
    QTest::mouseClick(s.labURL, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].file, QString::fromUtf8(maker::kWebAddress));
    EXPECT_TRUE(opened[0].directory.isEmpty());
    EXPECT_EQ(opened[0].showCommand, 4);
    EXPECT_TRUE(s.isVisible());
    EXPECT_TRUE(s.Timer1->enabled());
}

TEST_F(Splash, LinkColourFollowsThePointer) {
    frmSplash& s = Start();
    const QColor standard = s.labURL->palette().color(QPalette::WindowText);
    auto colour = [&] { return s.labURL->palette().color(QPalette::WindowText); };
    // Moves are sent to the splash window, so a point inside a child is first mapped to the
    // splash's coordinates.
    auto moveTo = [&](QWidget* w, QPoint p) { QTest::mouseMove(&s, w->mapTo(&s, p)); };
    EXPECT_NE(standard, QColor(0, 0, 255));

    moveTo(s.labURL, QPoint(3, 3));
    EXPECT_EQ(colour(), QColor(0, 0, 255));
    // Leaving the link is not enough to reset its colour: over Label1 and the picture it stays
    // blue, and it turns black when the pointer reaches the frame.
    moveTo(s.Label1, QPoint(5, 5));
    EXPECT_EQ(colour(), QColor(0, 0, 255));
    moveTo(&s, QPoint(200, 200));
    EXPECT_EQ(colour(), QColor(0, 0, 255));
    moveTo(s.Frame1, QPoint(700, 50));
    EXPECT_EQ(colour(), QColor(0, 0, 0));
}

// Real time, real event loop: the program ends when its last window closes.
class ProgramRun : public Splash {
protected:
    // Runs the event loop with a time limit. If the program does not end by itself, the guard
    // exits with 99, which the callers tell apart from the normal 0.
    int Exec(int guardMs) {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(guardMs);
        return QCoreApplication::exec();
    }
};

TEST_F(ProgramRun, ClickOnTheSplashEndsTheProgram) {
    Start();
    // 300 ms is well before tick 15, due at about 1500 ms, so no main window exists yet and
    // closing the splash closes the last window.
    QTimer::singleShot(300, [this] { ClickPicture(); });
    EXPECT_EQ(Exec(20000), 0);
    EXPECT_EQ(program.mainWindow(), nullptr);
    EXPECT_TRUE(lib.calls.empty());
}

TEST_F(ProgramRun, UsualCourseEndsWhenTheMainWindowCloses) {
    QElapsedTimer since;
    since.start();
    frmSplash& s = Start();
    qint64 mainShownAt = -1;
    bool splashOpenWithMain = false;
    QTimer watch;
    // Polls every 20 ms. The first sight of the main window notes the time and whether the splash
    // is still open; once the splash has gone, the main window is closed, which should end the
    // loop.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        frmMain* m = program.mainWindow();
        if (m && mainShownAt < 0) {
            mainShownAt = since.elapsed();
            splashOpenWithMain = s.isVisible();
        }
        if (m && m->isVisible() && !s.isVisible())
            m->close();
    });
    watch.start(20);
    EXPECT_EQ(Exec(30000), 0);
    // Fifteen ticks of 100 ms at the least.
    EXPECT_GE(mainShownAt, 1400);
    EXPECT_TRUE(splashOpenWithMain);
    EXPECT_TRUE(lib.isOpen.empty());
}

} // namespace
