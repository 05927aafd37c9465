/*
 * Loads the main window against a scripted serial library and checks its starting state, its
 * layout, and what opening, closing and unloading do to the port. Tests that depend on ports or
 * saved choices set lib.openable and the stored settings before Load, because loading fills the
 * port list and restores the saved positions. They then work the controls as a user would and read
 * the outcome from the widgets, the recorded library calls, the stored settings and the collected
 * messages. Two parameterized fixtures repeat one check over a table of rows.
 */
#include "serial/serial_port.h"
#include "serial/ui_timer.h"
#include "tests/support/window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Adds nothing to the fixture; it gives these tests their suite name, and GoogleTest wants a
// single fixture class per suite.
class MainWindow : public WindowFixture {};

TEST_F(MainWindow, StateAfterLoad) {
    lib.openable = {1};
    frmMain& w = Load();
    EXPECT_EQ(w.ui().StopBit->currentText(), "1");
    EXPECT_EQ(w.ui().Parity->currentText(), "None");
    // An index of -1 means that nothing is selected: these lists start blank, unlike StopBit and
    // Parity above.
    for (QComboBox* list :
         {w.ui().MODEL_X, w.ui().bt, w.ui().usart_stop, w.ui().usart_PS, w.ui().sensor_TYPE})
        EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_FALSE(w.ui().temp_High->isChecked());
    // Port 1 could be opened, but loading leaves it closed until the button is clicked, so Open
    // and the port list are enabled and Close is not.
    EXPECT_TRUE(w.ui().cmdOpenPort->isEnabled());
    EXPECT_FALSE(w.ui().cmdClosePort->isEnabled());
    EXPECT_TRUE(w.ui().ComboPort->isEnabled());
    EXPECT_FALSE(w.ui().Command1->isVisible());
    EXPECT_EQ(w.ui().txtMonitor->toPlainText(),
              QString::fromUtf8("本软件不支持43000波特率\n传感器B值可随便设置,正负温测量，\n"
                                "温度精确到一位小数点\n"));
    EXPECT_TRUE(w.AllowMonitor);
    // Equal minimum and maximum sizes keep the user from resizing the window, which suits controls
    // placed at fixed positions.
    EXPECT_EQ(w.minimumSize(), QSize(664, 646));
    EXPECT_EQ(w.maximumSize(), QSize(664, 646));
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(w.windowTitle().startsWith(QString::fromUtf8("TM60 变送器 调试软件 HTTP://")));
    EXPECT_TRUE(w.windowIcon().availableSizes().contains(QSize(24, 24)));
    EXPECT_EQ(w.ui().timerPCComm->interval(), 50);
    EXPECT_FALSE(w.ui().timerPCComm->enabled());
    EXPECT_FALSE(w.ui().Timer1->enabled());
    EXPECT_EQ(w.ui().Timer1->interval(), 300);
}

// One control and where it belongs. The name serves twice, as the object name for findChild and as
// part of the test's name, so it must be unique and hold only letters, digits and underscores.
struct GeometryRow {
    const char* name;
    int left, top, width, height; // twips, from the parent's top-left corner
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a row; without it a
// failure would show the struct as raw bytes.
void PrintTo(const GeometryRow& r, std::ostream* os) {
    *os << r.name;
}

class Geometry : public WindowFixture, public testing::WithParamInterface<GeometryRow> {};

TEST_P(Geometry, PlacedFromItsParentsCorner) {
    frmMain& w = Load();
    // The lookup goes by object name, so a control built without its name stops at the ASSERT
    // instead of dereferencing null.
    auto* control = w.findChild<QWidget*>(QString::fromLatin1(GetParam().name));
    ASSERT_NE(control, nullptr) << GetParam().name;
    const GeometryRow& r = GetParam();
    // At 15 twips to the pixel, adding 7 before the integer division rounds to the nearest pixel.
    // Combt at 1200, 240 with size 1215 by 330 gives 1207 / 15 = 80, 247 / 15 = 16, 1222 / 15 = 81
    // and 337 / 15 = 22.
    EXPECT_EQ(control->geometry(),
              QRect((r.left + 7) / 15, (r.top + 7) / 15, (r.width + 7) / 15, (r.height + 7) / 15));
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, Geometry,
    testing::Values(
        GeometryRow{"Label5", 240, 120, 9480, 615}, GeometryRow{"Frame1", 240, 840, 3810, 1095},
        GeometryRow{"Combt", 1200, 240, 1215, 330}, GeometryRow{"cmdOpenPort", 1440, 585, 585, 345},
        GeometryRow{"Command1", 4680, 240, 1335, 735},
        GeometryRow{"Command61", 4200, 1320, 1335, 615},
        GeometryRow{"MODEL_X", 7560, 1560, 1215, 330}, GeometryRow{"Slaveaddr", 105, 315, 735, 375},
        GeometryRow{"temp_High", 1680, 0, 975, 285}, GeometryRow{"Command12", 480, 1320, 1665, 375},
        GeometryRow{"just2", 1140, 765, 855, 375}, GeometryRow{"Command56", 2400, 0, 780, 330},
        GeometryRow{"Array_type_CH2", 960, 810, 975, 375},
        GeometryRow{"fhGPRSaddr", 1035, 360, 855, 375}, GeometryRow{"bt", 945, 360, 1215, 330},
        GeometryRow{"Command66", 720, 1200, 1665, 375},
        GeometryRow{"usart_stop", 960, 360, 975, 330},
        GeometryRow{"Command57", 2160, 360, 855, 375}, GeometryRow{"NtcTemp", 240, 360, 1455, 375},
        GeometryRow{"random_ID", 240, 240, 1695, 375},
        GeometryRow{"sensor_TYPE", 960, 240, 1095, 330},
        GeometryRow{"Command15", 1935, 360, 855, 375}, GeometryRow{"Frame10", 240, 6840, 2910, 855},
        GeometryRow{"Command23", 8520, 7800, 825, 330},
        GeometryRow{"txtMonitor", 240, 7920, 9435, 1605}),
    [](const testing::TestParamInfo<GeometryRow>& info) { return std::string(info.param.name); });

// The geometry rows are relative to the parent, so a control in the wrong frame could pass there
// and still appear in the wrong place on the window.
TEST_F(MainWindow, FramesHoldTheirControls) {
    frmMain& w = Load();
    EXPECT_EQ(w.ui().ComboPort->parentWidget(), w.ui().Frame1);
    EXPECT_EQ(w.ui().Command1->parentWidget(), w.ui().Frame1);
    EXPECT_EQ(w.ui().temp_High->parentWidget(), w.ui().Frame3);
    EXPECT_EQ(w.ui().Command56->parentWidget(), w.ui().Frame4);
    EXPECT_EQ(w.ui().RES1->parentWidget(), w.ui().Frame8);
    EXPECT_EQ(w.ui().Slaveaddr->parentWidget(), w.ui().Frame15);
    EXPECT_EQ(w.ui().Command61->parentWidget(), &w);
}

TEST_F(MainWindow, PortsAreListedAsComNumbers) {
    lib.openable = {3, 12};
    frmMain& w = Load();
    ASSERT_EQ(w.ui().ComboPort->count(), 2);
    EXPECT_EQ(w.ui().ComboPort->itemText(0), "COM3");
    EXPECT_EQ(w.ui().ComboPort->itemText(1), "COM12");
    EXPECT_EQ(w.ui().ComboPort->currentIndex(), 0) << "first run selects the first port";
    EXPECT_EQ(w.ui().Combt->currentText(), "300");

    w.ui().ComboPort->setCurrentIndex(1);
    w.ui().Combt->setCurrentText("19200");
    w.ui().StopBit->setCurrentIndex(1);
    w.ui().Parity->setCurrentIndex(2);
    // Loading has made library calls of its own; clearing them leaves just those of the click for
    // the checks below.
    lib.calls.clear();
    w.ui().cmdOpenPort->click();
    // The library is given the port number, 12 for COM12, while the setting checked below holds
    // the list position, 1. The rate is stored as a position too: 19200 is at 6.
    EXPECT_TRUE(lib.Called("sio_open(12)"));
    EXPECT_TRUE(lib.Called("sio_ioctl(12,13,31)"));
    EXPECT_TRUE(w.comm()->PortOpen());
    EXPECT_FALSE(w.ui().cmdOpenPort->isEnabled());
    EXPECT_FALSE(w.ui().ComboPort->isEnabled());
    EXPECT_TRUE(w.ui().cmdClosePort->isEnabled());
    EXPECT_FALSE(w.ui().Command1->isEnabled());
    EXPECT_EQ(StoredSetting("ComPort"), "1");
    EXPECT_EQ(StoredSetting("Baudrate"), "6");

    // Closing has to undo every enabling change that opening made, Command1 included, or the user
    // could not choose and open a port again.
    w.ui().cmdClosePort->click();
    EXPECT_FALSE(w.comm()->PortOpen());
    EXPECT_TRUE(w.ui().cmdOpenPort->isEnabled());
    EXPECT_TRUE(w.ui().ComboPort->isEnabled());
    EXPECT_FALSE(w.ui().cmdClosePort->isEnabled());
    EXPECT_TRUE(w.ui().Command1->isEnabled());
}

// Positions count from 0, so a stored 2 picks the third port, COM3, and a stored 5 picks the sixth
// rate, 9600.
TEST_F(MainWindow, StoredPositionsAreRestored) {
    lib.openable = {1, 2, 3};
    StoreSetting("ComPort", "2");
    StoreSetting("Baudrate", "5");
    frmMain& w = Load();
    EXPECT_EQ(w.ui().ComboPort->currentText(), "COM3");
    EXPECT_EQ(w.ui().Combt->currentText(), "9600");
}

// comPort and baudrate are the texts put into the settings; port and baud are the list entries
// expected after loading.
struct StoredRow {
    const char* name;
    const char* comPort;
    const char* baudrate;
    const char* port;
    const char* baud;
};

void PrintTo(const StoredRow& r, std::ostream* os) {
    *os << "ComPort \"" << r.comPort << "\", Baudrate \"" << r.baudrate << '"';
}

class StoredValues : public WindowFixture, public testing::WithParamInterface<StoredRow> {};

// A rejected value falls back to the first entry. With three ports the positions 0 to 2 are valid,
// so 5 is not; for the rates 11 is the last valid position. The fraction 1.5 is rejected as a
// whole, not cut down to 1.
TEST_P(StoredValues, OutOfRangeOrNonNumericCountsAsMissing) {
    lib.openable = {1, 2, 3};
    StoreSetting("ComPort", GetParam().comPort);
    StoreSetting("Baudrate", GetParam().baudrate);
    frmMain& w = Load();
    EXPECT_EQ(w.ui().ComboPort->currentText(), GetParam().port);
    EXPECT_EQ(w.ui().Combt->currentText(), GetParam().baud);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, StoredValues,
                         testing::Values(StoredRow{"PortBeyondTheList", "5", "12", "COM1", "300"},
                                         StoredRow{"NotANumber", "x", "-1", "COM1", "300"},
                                         StoredRow{"InRange", "1", "11", "COM2", "115200"},
                                         StoredRow{"EmptyAndFraction", "", "1.5", "COM1", "300"}),
                         [](const testing::TestParamInfo<StoredRow>& info) {
                             return std::string(info.param.name);
                         });

// The click stores both positions even though the port does not open, so the next start offers
// 43000 again.
TEST_F(MainWindow, UnsupportedBaudStaysClosedSilentlyAndIsStored) {
    lib.openable = {1};
    frmMain& w = Load();
    w.ui().Combt->setCurrentText("43000");
    w.ui().cmdOpenPort->click();
    EXPECT_FALSE(w.comm()->PortOpen());
    EXPECT_TRUE(w.ui().cmdOpenPort->isEnabled());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(StoredSetting("ComPort"), "0");
    EXPECT_EQ(StoredSetting("Baudrate"), "8");
    // Destroys the first window so that the second Load has to take the rate from the settings; w
    // must not be used after this.
    window.reset();
    frmMain& again = Load();
    EXPECT_EQ(again.ui().Combt->currentText(), "43000");
}

TEST_F(MainWindow, NoPortWarnsBeforeTheWindowShowsAndOpenDoesNothing) {
    lib.openable = {};
    StoreSetting("Baudrate", "3");
    frmMain& w = Load();
    // The message is raised inside Load, while the window is still hidden. Loading then carries
    // on, and the stored position 3 still selects 2400.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("未发现串口!"));
    EXPECT_EQ(messages[0].title, QString::fromUtf8("警告"));
    EXPECT_EQ(messages[0].icon, QMessageBox::Information);
    EXPECT_FALSE(messages[0].windowVisible);
    EXPECT_EQ(w.ui().ComboPort->count(), 0);
    EXPECT_EQ(w.ui().Combt->currentText(), "2400");
    lib.calls.clear();
    // With no port in the list the click has to end before it reaches the library or stores a
    // ComPort.
    w.ui().cmdOpenPort->click();
    EXPECT_TRUE(lib.calls.empty());
    EXPECT_EQ(StoredSetting("ComPort"), "");
}

TEST_F(MainWindow, UnloadClosesAnOpenPort) {
    lib.openable = {2};
    frmMain& w = Load();
    w.ui().cmdOpenPort->click();
    ASSERT_TRUE(w.comm()->PortOpen());
    // Once the calls are cleared, the front entry is the first thing unloading does, and that must
    // be closing the open port.
    lib.calls.clear();
    w.close();
    ASSERT_FALSE(lib.calls.empty());
    EXPECT_EQ(lib.calls.front(), "sio_close(2)");
    // Closing drops the comm object but leaves the window object alive, so comm() can still be
    // asked and gives null.
    EXPECT_EQ(w.comm(), nullptr);
    EXPECT_TRUE(lib.isOpen.empty());
}

TEST_F(MainWindow, UnloadWithPortClosedDoesNoHarm) {
    lib.openable = {1};
    frmMain& w = Load();
    w.close();
    EXPECT_EQ(w.comm(), nullptr);
    // Destroying the window after its unload must cope with a comm object that is already gone.
    window.reset();
}

} // namespace
