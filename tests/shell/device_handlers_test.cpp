// The device buttons of the main window on the scripted library, with delivered ticks.
#include "device/request_engine.h"
#include "serial/serial_port.h"
#include "serial/ui_timer.h"
#include "tests/support/module_baud_codes.h"
#include "tests/support/window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Clicks the window's buttons and checks the bytes written, the request code the engine then
// holds, the boxes raised, the controls and the monitor log. Most tests open the port, click, let
// reply bytes arrive, and then fire Timer1, which is when a block is checked, logged and decoded.
// Time moves only when a test advances the fixture's clock or delivers a tick, so the order of
// those calls is part of each case. The request code links the two halves: it is set by the click
// and decides what the later tick does with the reply.
const QString kNotice = QString::fromUtf8(
    "本软件不支持43000波特率\n传感器B值可随便设置,正负温测量，\n温度精确到一位小数点\n");

class DeviceHandlers : public WindowFixture {
protected:
    // Port 1 must be openable before the click on cmdOpenPort. The expected frames that begin with
    // 01, and their CRCs, rest on the station address set here. The check is an EXPECT because a
    // GoogleTest ASSERT can't be used in a function that returns a value.
    frmMain& Open() {
        lib.openable = {1};
        frmMain& w = Load();
        w.ui().Slaveaddr->setText("1");
        w.ui().Combt->setCurrentText("9600");
        w.ui().cmdOpenPort->click();
        EXPECT_TRUE(w.comm()->PortOpen());
        return w;
    }
    // Bytes arrive, the line falls quiet, and the response timer runs out.
    void Arrive(const char* hex) {
        // The text must be the whole frame including its CRC. Nothing is added here, so a test can
        // also send a wrong CRC or half a frame.
        const ByteArray bytes = *GetByteArrForHexString(hex);
        lib.Deliver(std::vector<unsigned char>(bytes.begin(), bytes.end()));
        PollQuiet();
    }
    // A reply given without its CRC.
    void ArriveReply(const char* hexWithoutCrc) {
        // CompleteFrame appends the CRC, so "01 03 02 00 FA" arrives as 01 03 02 00 FA 38 07.
        Arrive(GetHEXString(*CompleteFrame(hexWithoutCrc)).c_str());
    }
    // Four polls, 50 clock units apart, let the port see 200 units without new bytes. The clock
    // has to move before each tick, or the poll would see no time pass.
    void PollQuiet() {
        for (int i = 0; i < 4; ++i) {
            clock.Advance(50);
            window->ui().timerPCComm->deliverTick();
        }
    }
    // Does nothing while Timer1 is stopped, so it can follow any arrival. It therefore doesn't
    // prove that the timer ran; tests that care check enabled() themselves.
    void ResponseTick() {
        if (window->ui().Timer1->enabled())
            window->ui().Timer1->deliverTick();
    }
    // Returns only the newest write, as spaced hex, or an empty string when nothing was written.
    // Six bytes take 17 characters, which is why many tests compare substr(0, 17): address,
    // function and four data bytes, without the CRC.
    std::string LastFrame() {
        if (lib.written.empty())
            return {};
        const auto& w = lib.written.back();
        return GetHEXString(ByteArray(w.begin(), w.end()));
    }
};

// The reply carries 0x00FA = 250 tenths, shown as "25" with no trailing ".0". The box holds a
// single space from the click until Timer1 fires, so an old reading can't be taken for the new
// one. The arrival alone changes neither the box nor the log.
TEST_F(DeviceHandlers, ReadChannelOneLikeTheExample) {
    frmMain& w = Open();
    w.ui().Command8->click();
    EXPECT_EQ(w.engine()->RequestCode(), protocol::ReadOf("ch1").code());
    EXPECT_EQ(LastFrame(), "01 03 00 28 00 01 04 02");
    EXPECT_EQ(w.ui().CH1->text(), " ");
    EXPECT_EQ(w.MonitorText(), kNotice + QString::fromUtf8("发送: \n01 03 00 28 00 01 04 02\n"));
    Arrive("01 03 02 00 FA 38 07");
    EXPECT_TRUE(w.ui().Timer1->enabled()) << "OnComm starts the response timer";
    EXPECT_EQ(w.ui().CH1->text(), " ");
    ResponseTick();
    EXPECT_FALSE(w.ui().Timer1->enabled());
    EXPECT_EQ(w.ui().CH1->text(), "25");
    EXPECT_TRUE(w.MonitorText().endsWith(QString::fromUtf8("接收: \n01 03 02 00 FA 38 07\n")));
}

// The first reply differs from the valid one only in its last byte, 08 for 07. Neither it nor the
// lone byte is logged or shown, yet both are taken out of the port: leftovers would otherwise
// stand in front of the next reply.
TEST_F(DeviceHandlers, WrongCrcAndStrayBytesLogNothing) {
    frmMain& w = Open();
    w.ui().Command8->click();
    const QString afterSend = w.MonitorText();
    Arrive("01 03 02 00 FA 38 08");
    ResponseTick();
    EXPECT_EQ(w.ui().CH1->text(), " ");
    Arrive("55");
    ResponseTick();
    EXPECT_EQ(w.MonitorText(), afterSend);
    EXPECT_EQ(w.comm()->DataLen(), 0);
}

TEST_F(DeviceHandlers, TwoBurstsBeforeTheTickAreOneBlock) {
    frmMain& w = Open();
    w.ui().Command9->click();
    const std::string reply = GetHEXString(*CompleteFrame("01 03 02 00 FD"));
    // The reply is seven bytes, or 20 characters. The first eight are "01 03 02", and the second
    // part starts at 9 to skip the space between. Both parts go through the quiet polls, but
    // Timer1 is fired once, so the block must be put together from what the port holds by then.
    // 0x00FD = 253 tenths gives 25.3.
    Arrive(reply.substr(0, 8).c_str());
    Arrive(reply.substr(9).c_str());
    ResponseTick();
    EXPECT_EQ(w.ui().CH2->text(), "25.3");
}

// Uses Load instead of Open, so the port stays closed although it could be opened.
TEST_F(DeviceHandlers, ClosedPortSaysSoAndSendsNothing) {
    lib.openable = {1};
    frmMain& w = Load();
    const QString before = w.MonitorText();
    for (QPushButton* b : {w.ui().Command8, w.ui().Command54, w.ui().Command21, w.ui().Command59}) {
        // Cleared for each button, so that messages[0] belongs to the click just made.
        messages.clear();
        b->click();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QString::fromUtf8("串口未打开!"));
        EXPECT_EQ(messages[0].icon, QMessageBox::Information);
        EXPECT_TRUE(messages[0].title.isEmpty());
    }
    EXPECT_TRUE(lib.written.empty());
    EXPECT_EQ(w.MonitorText(), before);
}

TEST_F(DeviceHandlers, FailedWriteIsNotLoggedAsSent) {
    frmMain& w = Open();
    const QString before = w.MonitorText();
    // A read request is eight bytes, so a write count of 3 falls short of it. The click must then
    // end in the failure box, with no send entry in the log.
    lib.writeCount = 3;
    w.ui().Command8->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("串口发送失败!"));
    EXPECT_EQ(w.MonitorText(), before);
}

// One read button and one write button are tried with each bad address. The address has to be
// checked before anything else changes: the read may not blank CH1, and neither button may replace
// the request code left by Command20. The value 99999999999 is all digits but doesn't fit in 32
// bits.
TEST_F(DeviceHandlers, BadStationAddressSendsNothingAndKeepsTargets) {
    frmMain& w = Open();
    w.ui().Command20->click(); // request code 9
    // Drops the frame of Command20, so the later check for no writes covers the bad addresses
    // alone.
    lib.written.clear();
    w.ui().CH1->setText("12.5");
    for (const char* bad : {"", " ", "abc", "99999999999"}) {
        messages.clear();
        w.ui().Slaveaddr->setText(bad);
        w.ui().Command8->click();
        w.ui().Command26->click();
        ASSERT_EQ(messages.size(), 2u) << bad;
        EXPECT_EQ(messages[0].text, QString::fromUtf8("输入值无效!"));
        EXPECT_EQ(messages[1].text, QString::fromUtf8("输入值无效!"));
    }
    EXPECT_TRUE(lib.written.empty());
    EXPECT_EQ(w.ui().CH1->text(), "12.5");
    EXPECT_EQ(w.engine()->RequestCode(), protocol::ReadOf("address").code());
}

// Suspend hands the port and Timer1 to the detector by setting the request code to kScanCode.
// Resume doesn't bring the earlier code back, so three states are told apart here: suspended,
// resumed but still on the scan code, and ended by a new request.
TEST_F(DeviceHandlers, SuspendedEngineLeavesBytesAndTimerToTheDetector) {
    frmMain& w = Open();
    w.engine()->Suspend();
    EXPECT_EQ(w.engine()->RequestCode(), device::kScanCode);
    Arrive("01 03 02 00 FA 38 07");
    EXPECT_FALSE(w.ui().Timer1->enabled()) << "OnComm starts nothing";
    // Started by hand in the detector's place. The engine's own tick handling must leave it
    // running while suspended.
    w.ui().Timer1->start();
    w.ui().Timer1->deliverTick();
    EXPECT_TRUE(w.ui().Timer1->enabled()) << "the detector's timer";
    EXPECT_EQ(w.comm()->DataLen(), 7) << "nothing is taken";

    // After the scan, until the next request, a tick only stops Timer1.
    w.engine()->Resume();
    EXPECT_EQ(w.engine()->RequestCode(), device::kScanCode);
    w.ui().Timer1->deliverTick();
    EXPECT_FALSE(w.ui().Timer1->enabled());
    Arrive("01 03 02 00 FA 38 07");
    EXPECT_FALSE(w.ui().Timer1->enabled());
    // Seven bytes from before Resume and seven after it: on the scan code the engine neither
    // starts the timer nor empties the port.
    EXPECT_EQ(w.comm()->DataLen(), 14);

    const QString before = w.MonitorText();
    w.ui().Command8->click();
    EXPECT_FALSE(w.engine()->suspended()) << "the next request ends the suspension";
    Arrive("01 03 02 00 FA 38 07");
    ResponseTick();
    EXPECT_TRUE(w.MonitorText().startsWith(before));
    EXPECT_EQ(w.comm()->DataLen(), 0);
}

TEST_F(DeviceHandlers, ColourRuleOfTheFineReadAllPersists) {
    frmMain& w = Open();
    // Kept for the last check, which shows that red isn't the default text colour; without it the
    // red checks could pass with no colour ever set.
    const QColor normal = w.ui().CH2->palette().color(QPalette::Text);
    w.ui().temp_High->setChecked(true);
    w.ui().Command12->click();
    // Appending the frame's own text from position 18 on, its CRC, leaves the first six bytes and
    // the total length as what is really compared.
    EXPECT_EQ(LastFrame(), "01 03 02 A8 00 02 " + LastFrame().substr(18));
    // Two words in hundredths: 0x09C4 = 2500 gives 25 and 0x09CA = 2506 gives 25.06. Of this pair
    // CH2 turns red and CH1 does not.
    Arrive("01 03 04 09 C4 09 CA 3E 55");
    ResponseTick();
    EXPECT_EQ(w.ui().CH1->text(), "25");
    EXPECT_EQ(w.ui().CH2->text(), "25.06");
    EXPECT_EQ(w.ui().CH2->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_NE(w.ui().CH1->palette().color(QPalette::Text), QColor(255, 0, 0));
    // The next read is a plain one of CH2 alone. It replaces the text but not the palette, so the
    // red from the read of both channels stays.
    w.ui().temp_High->setChecked(false);
    w.ui().Command9->click();
    ArriveReply("01 03 02 00 FD");
    ResponseTick();
    EXPECT_EQ(w.ui().CH2->text(), "25.3");
    EXPECT_EQ(w.ui().CH2->palette().color(QPalette::Text), QColor(255, 0, 0)) << "stays red";
    EXPECT_NE(normal, QColor(255, 0, 0));
}

// With station 7 entered, Command54 and Command22 still send to address 00, while Command66 uses
// 07. Only the first six bytes are compared, because the address also changes the CRC.
TEST_F(DeviceHandlers, AddressZeroReadsAndClear) {
    frmMain& w = Open();
    w.ui().Slaveaddr->setText("7");
    w.ui().Command54->click();
    EXPECT_EQ(LastFrame().substr(0, 17), "00 03 02 58 00 02");
    w.ui().Command22->click();
    EXPECT_EQ(LastFrame().substr(0, 17), "00 03 01 F4 00 02");
    w.ui().Command66->click();
    EXPECT_EQ(LastFrame().substr(0, 17), "07 03 06 68 00 02");
    w.ui().Command23->click();
    // Clearing leaves one space, not an empty log. The next entry is appended to it, hence the
    // space in front of the send line below.
    EXPECT_EQ(w.MonitorText(), " ");
    w.ui().Command8->click();
    EXPECT_EQ(w.MonitorText(),
              QString::fromUtf8(" 发送: \n") + QString::fromStdString(LastFrame()) + "\n");
}

// Selecting entry 8 from code is enough to trigger the guard; no user action is needed. The list
// jumps to 9600, so Command6 writes code 5 and not 8.
TEST_F(DeviceHandlers, BaudGuardTurns43000Into9600) {
    frmMain& w = Open();
    w.ui().bt->setCurrentIndex(8);
    EXPECT_EQ(w.ui().bt->currentText(), "9600");
    w.ui().Command6->click();
    EXPECT_EQ(LastFrame().substr(0, 17), "01 06 00 1F 00 05");
    // With the selection removed, the 9600 seen at the end can only come from the reply. The
    // module answers code 8, and showing it meets the same guard.
    w.ui().bt->setCurrentIndex(-1);
    w.ui().Command7->click();
    ArriveReply("01 03 02 00 08");
    ResponseTick();
    EXPECT_EQ(w.ui().bt->currentText(), "9600");
}

// Each rate of the baud list is written as the firmware's code for it, and each code
// read back shows its rate.
TEST_F(DeviceHandlers, TheBaudListWritesAndShowsTheModulesCodes) {
    frmMain& w = Open();
    // Holds the longest text made here, "00 XX" with its terminating zero, which is six
    // characters.
    char hex[8];
    for (const ModuleBaud& b : kModuleBauds) {
        SCOPED_TRACE(b.rate);
        const QString rate = QString::number(b.rate);
        const int index = w.ui().bt->findText(rate);
        // A code of 0 in the table marks a rate the module lacks. The list must not offer it, so
        // there is nothing to select or write.
        if (b.code == 0) {
            EXPECT_EQ(index, -1) << "the module has no such rate";
            continue;
        }
        ASSERT_GE(index, 0);
        w.ui().bt->setCurrentIndex(index);
        w.ui().Command6->click();
        // The guard replaces the unusable rate as soon as it is selected, so the frame carries the
        // code for 9600 instead of the table's own.
        const int written = b.rate == kUnusableRate ? kCode9600 : b.code;
        std::snprintf(hex, sizeof hex, "00 %02X", written);
        EXPECT_EQ(LastFrame().substr(0, 17), std::string("01 06 00 1F ") + hex);
        // The echo of a single-register write equals the frame sent. LastFrame already includes
        // the CRC, so this goes through Arrive and not ArriveReply.
        Arrive(LastFrame().c_str());
        ResponseTick();
        if (b.rate == kUnusableRate)
            continue;
        w.ui().Command7->click();
        std::snprintf(hex, sizeof hex, "%02X", b.code);
        ArriveReply((std::string("01 03 02 00 ") + hex).c_str());
        ResponseTick();
        EXPECT_EQ(w.ui().bt->currentText(), rate);
    }
}

// Command56 and Command24 only put defaults into boxes. The write itself comes from Command26:
// 3950 = 0x0F6E, sent to register 0x0258. Its echo arrives under kWriteCode and ends up as a
// receive entry.
TEST_F(DeviceHandlers, WriteEchoIsOnlyLogged) {
    frmMain& w = Open();
    w.ui().Command56->click();
    EXPECT_EQ(w.ui().Array_type_CH1->text(), "3950");
    EXPECT_EQ(w.ui().Array_type_CH2->text(), "3950");
    EXPECT_TRUE(lib.written.empty()) << "Reset sends nothing";
    w.ui().Command26->click();
    EXPECT_EQ(w.engine()->RequestCode(), protocol::kWriteCode);
    EXPECT_EQ(LastFrame().substr(0, 17), "01 06 02 58 0F 6E");
    const std::string echo = LastFrame();
    Arrive(echo.c_str());
    ResponseTick();
    EXPECT_TRUE(w.MonitorText().endsWith(QString::fromUtf8("接收: \n") +
                                         QString::fromStdString(echo) + "\n"));
    w.ui().just1->setText("5");
    w.ui().Command24->click();
    EXPECT_EQ(w.ui().just1->text(), "0");
}

// The controls are filled once and each button must pick its own value from them. Integers go out
// as they are: 300 is 01 2C, 17 is 00 11, and -1 is FF FF in two's complement. Corrections go out
// in hundredths: 0.375 is 37.5, rounded to 38 = 00 26, and -0.5 is -50 = FF CE. The three frames
// with function 10 write two registers at once, so they also carry the register count 2 and the
// byte count 4.
TEST_F(DeviceHandlers, EverySetButtonsFrame) {
    frmMain& w = Open();
    w.ui().bt->setCurrentIndex(6);
    w.ui().usart_PS->setCurrentIndex(1);
    w.ui().usart_stop->setCurrentIndex(2);
    w.ui().sensor_TYPE->setCurrentIndex(4);
    w.ui().Update_speed->setText("300");
    w.ui().fhGPRSaddr->setText("17");
    w.ui().Array_type_CH1->setText("3950");
    w.ui().Array_type_CH2->setText("-1");
    w.ui().just1->setText("0.375");
    w.ui().just2->setText("-0.5");
    const std::pair<QPushButton*, const char*> rows[] = {
        {w.ui().Command6, "01 06 00 1F 00 06"},
        {w.ui().Command60, "01 06 00 23 00 01"},
        {w.ui().Command64, "01 06 00 22 00 02"},
        {w.ui().Command11, "01 06 00 DC 00 04"},
        {w.ui().Command16, "01 06 01 11 01 2C"},
        {w.ui().Command21, "01 06 00 1E 00 11"},
        {w.ui().Command26, "01 06 02 58 0F 6E"},
        {w.ui().Command41, "01 06 02 59 FF FF"},
        {w.ui().Command55, "01 10 02 58 00 02 04 0F 6E FF FF"},
        {w.ui().Command3, "01 06 01 F4 00 26"},
        {w.ui().Command13, "01 06 01 F5 FF CE"},
        {w.ui().Command19, "01 10 01 F4 00 02 04 00 26 FF CE"},
    };
    for (const auto& [button, text] : rows) {
        // Puts a read's request code in place before each row. Otherwise kWriteCode could be left
        // over from the row before and the check below would prove nothing.
        w.ui().Command8->click(); // a read's code first
        button->click();
        EXPECT_EQ(LastFrame(), GetHEXString(*CompleteFrame(text))) << text;
        EXPECT_EQ(w.engine()->RequestCode(), protocol::kWriteCode) << text;
    }
    EXPECT_TRUE(messages.empty());
    // A decimal comma is refused: one box, no frame, and no guess that 1 or 15 was meant.
    w.ui().just1->setText("1,5");
    const std::size_t sent = lib.written.size();
    w.ui().Command3->click();
    EXPECT_EQ(lib.written.size(), sent);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("输入值无效!"));
}

// The numbers 0 to 20004 are appended and the text must start at 5, so 20000 numbered lines
// remain. The oldest are dropped first, including the notice shown at the start. No port is needed
// for this.
TEST_F(DeviceHandlers, MonitorKeepsItsLastLines) {
    frmMain& w = Load();
    for (int i = 0; i < 20005; ++i)
        w.AppendMonitor(QString::number(i));
    const QString text = w.MonitorText();
    EXPECT_TRUE(text.startsWith("5\n")) << text.left(20).toStdString();
    EXPECT_TRUE(text.endsWith("20004\n"));
}

// No entry of the parity list is selected after loading. The write must stop before it touches the
// request code, so the sensor read asked for by Command10 stays the current request.
TEST_F(DeviceHandlers, ListWritesNeedASelection) {
    frmMain& w = Open();
    w.ui().Command10->click(); // request code 11
    lib.written.clear();
    w.ui().Command60->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("请先选择\r\n"));
    EXPECT_EQ(messages[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(w.engine()->RequestCode(), protocol::ReadOf("sensor").code());
    EXPECT_TRUE(lib.written.empty());
}

// The first reply is a Modbus exception: function 86 is 06 with the top bit set, followed by an
// error code. Its CRC is valid, so only the comparison with the sent frame keeps the success box
// away. The request stays in force, and the true echo that comes later still counts.
TEST_F(DeviceHandlers, CommunicationResetSucceedsOnlyOnAMatchingEcho) {
    frmMain& w = Open();
    w.ui().Command61->click();
    EXPECT_EQ(w.engine()->RequestCode(), protocol::Row(protocol::Id("comm-reset")).writeCode);
    const std::string frame = LastFrame();
    Arrive("01 86 02 C3 A1");
    ResponseTick();
    EXPECT_TRUE(messages.empty());
    Arrive(frame.c_str());
    ResponseTick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("复位成功"));
    EXPECT_EQ(messages[0].icon, QMessageBox::NoIcon);
}

// One case of the two stored codes. A null setting stores no key at all, which gives the default
// code without a warning; a stored value that can't be used also gives the default, but adds one
// warning line.
struct CodeSettingRow {
    const char* name;
    const char* restartSetting; // none: the key is missing
    const char* resetSetting;
    const char* restartFrame; // what 重启模块 sends, without the CRC
    const char* resetFrame;   // what 复位通信参数 sends, and the echo that succeeds
    int warnings;             // lines in tm60.engine
};

// Qt's message handler is a plain function pointer without user data. Collect is therefore static,
// and its lines go to a static list that outlives each case and has to be emptied by the test.
class CodeSettings : public DeviceHandlers, public testing::WithParamInterface<CodeSettingRow> {
protected:
    static void Collect(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (QString::fromUtf8(context.category) == u"tm60.engine")
            logged().push_back(text);
    }
    static std::vector<QString>& logged() {
        static std::vector<QString> lines;
        return lines;
    }
};

// The settings must be stored before Open builds the window, as the warnings are counted over that
// call alone. Both buttons are then checked for the code in use.
TEST_P(CodeSettings, RestartAndResetUseTheStoredCodes) {
    const CodeSettingRow& r = GetParam();
    if (r.restartSetting)
        StoreSetting("RestartCode", QString::fromUtf8(r.restartSetting));
    if (r.resetSetting)
        StoreSetting("CommResetCode", QString::fromUtf8(r.resetSetting));
    logged().clear();
    const QtMessageHandler previous = qInstallMessageHandler(&CodeSettings::Collect);
    frmMain& w = Open();
    // Put back at once, so that later messages go to the usual handler and aren't counted.
    qInstallMessageHandler(previous);
    EXPECT_EQ(static_cast<int>(logged().size()), r.warnings);
    for (const QString& line : logged())
        EXPECT_TRUE(line.contains(u"is not a hex word")) << line.toStdString();

    w.ui().Command59->click();
    EXPECT_EQ(LastFrame(), GetHEXString(*CompleteFrame(r.restartFrame)));
    w.ui().Command61->click();
    const std::string reset = GetHEXString(*CompleteFrame(r.resetFrame));
    EXPECT_EQ(LastFrame(), reset);
    // The default's echo is no success unless the default is the code in use.
    const std::string defaultEcho = GetHEXString(*CompleteFrame("01 06 01 09 A5 5A"));
    Arrive(defaultEcho.c_str());
    ResponseTick();
    // Where the default is in use, both texts are equal and the box must appear. With 0xbeef
    // stored, the echo ending in A5 5A must bring none, which shows that the comparison uses the
    // stored code and not a fixed one.
    EXPECT_EQ(messages.empty(), defaultEcho != reset);
    messages.clear();
    Arrive(reset.c_str());
    ResponseTick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("复位成功"));
}

// "23205" is decimal for 0x5AA5, the restart default, so the frame looks right either way and only
// the warning count shows that a value without 0x is refused. 0x1BEEF exceeds 16 bits and is
// refused, not cut to BEEF. Outer spaces, an upper-case 0X and short values are accepted: " 0x7 "
// becomes 00 07.
INSTANTIATE_TEST_SUITE_P(
    Settings, CodeSettings,
    testing::Values(
        CodeSettingRow{"Missing", nullptr, nullptr, "01 06 00 25 5A A5", "01 06 01 09 A5 5A", 0},
        CodeSettingRow{"Other", "0x1234", "0xbeef", "01 06 00 25 12 34", "01 06 01 09 BE EF", 0},
        CodeSettingRow{"Short", " 0x7 ", "0X00ff", "01 06 00 25 00 07", "01 06 01 09 00 FF", 0},
        CodeSettingRow{"NotHexWords", "23205", "0x1BEEF", "01 06 00 25 5A A5", "01 06 01 09 A5 5A",
                       2},
        CodeSettingRow{"OneBad", "0x1234", "", "01 06 00 25 12 34", "01 06 01 09 A5 5A", 1},
        CodeSettingRow{"AList", "0x12,34", nullptr, "01 06 00 25 5A A5", "01 06 01 09 A5 5A", 1}),
    [](const testing::TestParamInfo<CodeSettingRow>& info) {
        // Becomes part of the test's name, so each row needs a unique name made of letters and
        // digits.
        return std::string(info.param.name);
    });

// The box is modal, but the poll and Timer1 go on under it: frames that come in while it
// is open must not replace the one being handled, and are taken after it closes.
TEST_F(DeviceHandlers, AFrameUnderTheResetBoxIsTakenAfterItInOrder) {
    frmMain& w = Open();
    w.ui().Command61->click();
    const std::string echo = LastFrame();
    const std::string later = GetHEXString(*CompleteFrame("01 03 02 00 FA"));
    // The sink stands in for the box and runs inside the handling of the echo. What it does before
    // returning happens while the box is open, so the ResponseTick in it is a nested one that must
    // take nothing.
    w.setMessageSink([&](const QString& text, QMessageBox::Icon, const QString&) {
        messages.push_back({text, QMessageBox::NoIcon, QString(), true});
        // What the box's own event loop runs while the user reads it.
        Arrive(later.c_str());
        ResponseTick();
    });
    Arrive(echo.c_str());
    ResponseTick();
    ASSERT_EQ(messages.size(), 1u);
    const QString echoLine = QString::fromUtf8("接收: \n") + QString::fromStdString(echo) + "\n";
    const QString laterLine = QString::fromUtf8("接收: \n") + QString::fromStdString(later) + "\n";
    EXPECT_TRUE(w.MonitorText().endsWith(echoLine)) << "the echo being handled is logged";
    EXPECT_EQ(w.MonitorText().count(laterLine), 0) << "nothing is taken under the box";

    // The nested tick must not lose the waiting frame: once the box has closed, Timer1 has to be
    // running again, or nothing would ever fetch the bytes.
    ASSERT_TRUE(w.ui().Timer1->enabled()) << "what came meanwhile waits its response time";
    ResponseTick();
    EXPECT_TRUE(w.MonitorText().endsWith(echoLine + laterLine));
    EXPECT_EQ(w.MonitorText().count(QString::fromUtf8("接收:")), 2);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(w.ui().Timer1->enabled());
}

TEST_F(DeviceHandlers, AFrameUnderTheResetBoxIsLoggedOnceAfterIt) {
    frmMain& w = Open();
    w.ui().Command61->click();
    const std::string echo = LastFrame();
    int boxes = 0;
    w.setMessageSink([&](const QString& text, QMessageBox::Icon, const QString&) {
        messages.push_back({text, QMessageBox::NoIcon, QString(), true});
        // Only the first box brings another echo. Without the count, the second box would deliver
        // a third one and the totals below would not settle.
        if (++boxes == 1) {
            Arrive(echo.c_str());
            ResponseTick();
        }
    });
    Arrive(echo.c_str());
    ResponseTick();
    ASSERT_EQ(messages.size(), 1u);
    const QString once = QString::fromUtf8("接收: \n") + QString::fromStdString(echo) + "\n";
    EXPECT_TRUE(w.MonitorText().endsWith(once));
    EXPECT_EQ(w.MonitorText().count(once), 1);
    // This tick takes the echo that waited. It still matches the request, so it gets its own box
    // and its own log entry.
    ResponseTick();
    EXPECT_EQ(messages.size(), 2u) << "the second echo gets its box once the first has closed";
    EXPECT_EQ(w.MonitorText().count(once), 2);
    EXPECT_TRUE(w.MonitorText().endsWith(once + once));
}

// The order of the choices matters, since models 1 and 2 keep whatever sensor list came before.
// Index 3 first leaves two entries, and index 1 then has to show the same two with the selection
// cleared.
TEST_F(DeviceHandlers, ModelProfiles) {
    frmMain& w = Open();
    for (QWidget* c : {static_cast<QWidget*>(w.ui().Frame4), static_cast<QWidget*>(w.ui().Frame9),
                       static_cast<QWidget*>(w.ui().temp_High)})
        EXPECT_TRUE(c->isEnabled()) << "no model chosen: every group usable";

    auto choose = [&](int index) {
        w.ui().MODEL_X->setCurrentIndex(index);
        // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so the
        // signal is emitted by hand.
        emit w.ui().MODEL_X->activated(index);
    };
    choose(0);
    EXPECT_TRUE(w.ui().Frame4->isEnabled());
    EXPECT_TRUE(w.ui().Command56->isEnabled());
    EXPECT_TRUE(w.ui().Frame8->isEnabled());
    EXPECT_TRUE(w.ui().RES1->isEnabled());
    EXPECT_TRUE(w.ui().NtcTemp->isEnabled());
    EXPECT_TRUE(w.ui().temp_High->isEnabled());
    EXPECT_FALSE(w.ui().Frame10->isEnabled());
    EXPECT_FALSE(w.ui().sensor_TYPE->isEnabled());

    choose(3);
    EXPECT_FALSE(w.ui().Command56->isEnabled()) << "follows its frame";
    EXPECT_FALSE(w.ui().RES1->isEnabled());
    EXPECT_FALSE(w.ui().temp_High->isEnabled());
    ASSERT_EQ(w.ui().sensor_TYPE->count(), 2);
    EXPECT_EQ(w.ui().sensor_TYPE->itemText(1), "PT1000");
    choose(1);
    EXPECT_TRUE(w.ui().Update_speed->isEnabled());
    EXPECT_EQ(w.ui().sensor_TYPE->count(), 2) << "models 1 and 2 keep the last list";
    EXPECT_EQ(w.ui().sensor_TYPE->currentIndex(), -1);

    choose(4);
    EXPECT_FALSE(w.ui().temp_High->isEnabled());
    EXPECT_TRUE(w.ui().NtcTemp->isEnabled());
    EXPECT_EQ(w.ui().sensor_TYPE->count(), 8);
    EXPECT_EQ(w.ui().sensor_TYPE->currentIndex(), -1);
    w.ui().Command11->click();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, QString::fromUtf8("请先选择\r\n"));
    // The code written is not the position in this list: entry 7 goes out as 0x17. Reading back
    // works through the code as well, and 0x11 shows J.
    w.ui().sensor_TYPE->setCurrentIndex(7);
    w.ui().Command11->click();
    EXPECT_EQ(LastFrame().substr(0, 17), "01 06 00 DC 00 17");
    w.ui().Command10->click();
    ArriveReply("01 03 02 00 11");
    ResponseTick();
    EXPECT_EQ(w.ui().sensor_TYPE->currentText(), "J");

    // The profile touches none of the other frames.
    for (QWidget* c :
         {static_cast<QWidget*>(w.ui().Frame1), static_cast<QWidget*>(w.ui().Frame2),
          static_cast<QWidget*>(w.ui().Frame3), static_cast<QWidget*>(w.ui().Command59),
          static_cast<QWidget*>(w.ui().Command61)})
        EXPECT_TRUE(c->isEnabled());
}

// A change of the 0.01 degree box or of the model between a request and its reply: the
// reply is decoded as the request asked, not by the window's state when it arrives.
struct LateChange {
    const char* name;
    bool fineAtClick;
    int modelAtClick;
    bool fineAtReply;
    int modelAtReply;
    // Pointers to members, because the rows are built before any window exists; the test applies
    // them to the window it has opened.
    QPushButton* frmMainUi::*button;
    QLineEdit* frmMainUi::*box;
    const char* frame; // sent, without CRC
    const char* reply; // without CRC
    const char* shown;
};

// GoogleTest finds this through the argument's namespace and prints the name instead of the raw
// bytes of the row.
void PrintTo(const LateChange& c, std::ostream* os) {
    *os << c.name;
}

class LateChanges : public DeviceHandlers, public testing::WithParamInterface<LateChange> {};

TEST_P(LateChanges, DoNotChangeTheDecoding) {
    const LateChange& c = GetParam();
    frmMain& w = Open();
    w.ui().MODEL_X->setCurrentIndex(c.modelAtClick);
    // Called directly because setCurrentIndex alone doesn't emit activated. The tick box is set
    // afterwards, so the row's value has the last word.
    w.MODEL_X_Click();
    w.ui().temp_High->setChecked(c.fineAtClick);
    (w.ui().*c.button)->click();
    EXPECT_EQ(LastFrame().substr(0, 17), c.frame);
    w.ui().MODEL_X->setCurrentIndex(c.modelAtReply);
    w.MODEL_X_Click();
    w.ui().temp_High->setChecked(c.fineAtReply);
    ArriveReply(c.reply);
    ResponseTick();
    EXPECT_EQ((w.ui().*c.box)->text().toStdString(), c.shown);
}

// Each reply would read differently under the wrong scale. 0x09C4 = 2500 is 25 in hundredths but
// 250 in tenths, and 0x00FD = 253 is 25.3 in tenths but 2.53 in hundredths. For the corrections,
// model N's 0x0032 = 50 is 0.5 in hundredths, while model P's 5 is 0.5 in tenths.
INSTANTIATE_TEST_SUITE_P(
    Device, LateChanges,
    testing::Values(LateChange{"FineUntickedBeforeTheReply", true, protocol::kModelN, false,
                               protocol::kModelN, &frmMainUi::Command8, &frmMainUi::CH1,
                               "01 03 02 A8 00 01", "01 03 02 09 C4", "25"},
                    LateChange{"FineTickedBeforeTheReply", false, protocol::kModelN, true,
                               protocol::kModelN, &frmMainUi::Command9, &frmMainUi::CH2,
                               "01 03 00 29 00 01", "01 03 02 00 FD", "25.3"},
                    LateChange{"ModelToKBeforeTheReply", false, protocol::kModelN, false,
                               protocol::kModelK, &frmMainUi::Command2, &frmMainUi::just1,
                               "01 03 01 F4 00 01", "01 03 02 00 32", "0.5"},
                    LateChange{"ModelToNBeforeTheReply", false, protocol::kModelP, false,
                               protocol::kModelN, &frmMainUi::Command14, &frmMainUi::just2,
                               "01 03 02 F9 00 01", "01 03 02 00 05", "0.5"}),
    [](const testing::TestParamInfo<LateChange>& info) { return std::string(info.param.name); });

} // namespace
