// The controls of the main window, their captions, lists, tooltips, places and fonts.
#include "caption_frame.h"
#include "choose_list.h"
#include "main_window.h"
#include "register_table.h"
#include "ui_helpers.h"
#include "ui_timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdlib>
#include <vector>

using ui::Place;
using ui::SongFont;

namespace {

constexpr double kFramePt = 10.5;

// A caption in the program's language: the Chinese text is the source text.
QString Tr(const char* text) {
    return QCoreApplication::translate("frmMain", text);
}

// Every control carries its name as object name, so tests and tools can find it.
template <typename W> W* Named(const char* name, W* w) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QGroupBox* Frame(const char* name, QWidget* parent, const char* caption, int x, int y, int w, int h,
                 double pt = kFramePt) {
    auto* f = Named(name, new CaptionFrame(Tr(caption), parent));
    f->setFont(SongFont(pt));
    Place(f, x, y, w, h);
    return f;
}

QPushButton* Button(const char* name, QWidget* parent, const char* caption, int x, int y, int w,
                    int h, double pt = 0) {
    auto* b = Named(name, new QPushButton(Tr(caption), parent));
    if (pt > 0)
        b->setFont(SongFont(pt));
    Place(b, x, y, w, h);
    return b;
}

QLineEdit* TextBox(const char* name, QWidget* parent, const char* text, int x, int y, int w,
                   int h) {
    auto* t = Named(name, new QLineEdit(QString::fromUtf8(text), parent));
    t->setAlignment(Qt::AlignCenter);
    Place(t, x, y, w, h);
    return t;
}

// A list whose entries carry their data: the value, or else the entry's index.
struct Entry {
    const char* text;
    int value;
};

QComboBox* List(const char* name, QWidget* parent, const std::vector<Entry>& entries, int x, int y,
                int w, int h, double pt = 0) {
    auto* c = Named(name, new ChooseList(parent));
    for (const Entry& e : entries)
        c->addItem(Tr(e.text), e.value);
    c->setCurrentIndex(-1);
    if (pt > 0)
        c->setFont(SongFont(pt));
    Place(c, x, y, w, h);
    return c;
}

// Entries whose data is their index: a code table's codes.
std::vector<Entry> Codes(const protocol::CodeTable& table) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < table.size; ++i)
        entries.push_back({table[i], static_cast<int>(i)});
    return entries;
}
std::vector<Entry> Codes(std::initializer_list<const char*> texts) {
    std::vector<Entry> entries;
    for (const char* t : texts)
        entries.push_back({t, static_cast<int>(entries.size())});
    return entries;
}

// Entries whose data is the number they show.
std::vector<Entry> Numbers(std::initializer_list<const char*> texts) {
    std::vector<Entry> entries;
    for (const char* t : texts)
        entries.push_back({t, std::atoi(t)});
    return entries;
}

void Tip(QWidget* w, const char* text) {
    w->setToolTip(Tr(text));
}

// Entries of the module's code tables that are words, for the translation.
[[maybe_unused]] constexpr const char* kCodeTableWords[] = {QT_TRANSLATE_NOOP("frmMain", "不支持")};

} // namespace

void frmMain::BuildControls() {
    setFont(SongFont(14.25));

    Label5 = Named("Label5", new QLabel(Tr(QT_TRANSLATE_NOOP("frmMain", "TM60 调试软件")), this));
    Label5->setFont(SongFont(27.75, true));
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    Place(Label5, 240, 120, 9480, 615);

    // Port panel.
    Frame1 = Frame("Frame1", this, QT_TRANSLATE_NOOP("frmMain", "通迅口"), 240, 840, 3810, 1095, 9);
    ComboPort = List("ComboPort", Frame1, {}, 120, 240, 975, 300, 9);
    Combt = List("Combt", Frame1,
                 Numbers({"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "43000",
                          "56000", "57600", "115200"}),
                 1200, 240, 1215, 330, 10.5);
    Tip(Combt, QT_TRANSLATE_NOOP("frmMain", "不支持43000"));
    StopBit = List("StopBit", Frame1, Codes({"1", "2"}), 2520, 240, 1215, 330, 10.5);
    Tip(StopBit, QT_TRANSLATE_NOOP("frmMain", "不支持1.5位"));
    Parity = List("Parity", Frame1,
                  Codes({QT_TRANSLATE_NOOP("frmMain", "None"), QT_TRANSLATE_NOOP("frmMain", "Odd"),
                         QT_TRANSLATE_NOOP("frmMain", "Even")}),
                  2520, 600, 1215, 330, 10.5);
    Tip(Parity, QT_TRANSLATE_NOOP("frmMain", "不支持43000"));
    cmdClosePort =
        Button("cmdClosePort", Frame1, QT_TRANSLATE_NOOP("frmMain", "关闭"), 480, 600, 555, 345, 9);
    cmdOpenPort =
        Button("cmdOpenPort", Frame1, QT_TRANSLATE_NOOP("frmMain", "打开"), 1440, 585, 585, 345, 9);
    // Placed beyond the frame's right edge and never shown.
    Command1 =
        Button("Command1", Frame1, QT_TRANSLATE_NOOP("frmMain", "自动查找"), 4680, 240, 1335, 735);
    Tip(Command1, QT_TRANSLATE_NOOP("frmMain", "请先关闭串口"));
    Command1->setVisible(false);

    Command61 = Button("Command61", this, QT_TRANSLATE_NOOP("frmMain", "复位通信参数"), 4200, 1320,
                       1335, 615, 9);
    Tip(Command61,
        QT_TRANSLATE_NOOP(
            "frmMain",
            "在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1"));
    Command59 =
        Button("Command59", this, QT_TRANSLATE_NOOP("frmMain", "重启模块"), 5640, 1320, 1335, 615);

    Label1 = Named("Label1", new QLabel(Tr(QT_TRANSLATE_NOOP("frmMain", "型号选择")), this));
    Label1->setFont(SongFont(10.5));
    Label1->setAlignment(Qt::AlignCenter);
    Place(Label1, 7560, 1200, 1215, 255);
    MODEL_X = List("MODEL_X", this, Codes(protocol::ModelNames()), 7560, 1560, 1215, 330, 10.5);
    Tip(MODEL_X, QT_TRANSLATE_NOOP("frmMain", "不支持1.5位"));

    Frame15 = Frame("Frame15", this, QT_TRANSLATE_NOOP("frmMain", "地址"), 8880, 960, 975, 810);
    Slaveaddr = TextBox("Slaveaddr", Frame15, "0", 105, 315, 735, 375);
    Tip(Slaveaddr, QT_TRANSLATE_NOOP("frmMain", "需要配置的设备的站地址"));

    // Live temperatures.
    Frame3 =
        Frame("Frame3", this, QT_TRANSLATE_NOOP("frmMain", "实时温度(℃)"), 240, 2025, 2895, 1860);
    temp_High =
        Named("temp_High", new QCheckBox(Tr(QT_TRANSLATE_NOOP("frmMain", "0.01度")), Frame3));
    temp_High->setFont(SongFont(9, true));
    temp_High->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    Place(temp_High, 1680, 0, 975, 285);
    CH1 = TextBox("CH1", Frame3, "", 120, 315, 1215, 375);
    Command8 =
        Button("Command8", Frame3, QT_TRANSLATE_NOOP("frmMain", "读取CH1"), 1455, 315, 1335, 375);
    CH2 = TextBox("CH2", Frame3, "", 105, 765, 1215, 375);
    Command9 =
        Button("Command9", Frame3, QT_TRANSLATE_NOOP("frmMain", "读取CH2"), 1455, 765, 1335, 375);
    Command12 = Button("Command12", Frame3, QT_TRANSLATE_NOOP("frmMain", "读取所有"), 480, 1320,
                       1665, 375, 10.5);

    // Offsets.
    Frame2 =
        Frame("Frame2", this, QT_TRANSLATE_NOOP("frmMain", "偏移值设置"), 3240, 2025, 3135, 1860);
    Tip(Frame2, QT_TRANSLATE_NOOP("frmMain", "(-12.8-12.7)"));
    Command24 =
        Button("Command24", Frame2, QT_TRANSLATE_NOOP("frmMain", "Reset"), 2340, 0, 780, 330, 9);
    Command3 = Button("Command3", Frame2, QT_TRANSLATE_NOOP("frmMain", "设置"), 120, 360, 855, 375);
    just1 = TextBox("just1", Frame2, "0", 1125, 315, 855, 375);
    Tip(just1, QT_TRANSLATE_NOOP("frmMain", "设置范围为(-10.00~+10.00)/PK系列为-12.8~12.7"));
    Command2 =
        Button("Command2", Frame2, QT_TRANSLATE_NOOP("frmMain", "读取"), 2160, 360, 855, 375);
    Command13 =
        Button("Command13", Frame2, QT_TRANSLATE_NOOP("frmMain", "设置"), 135, 810, 855, 375);
    just2 = TextBox("just2", Frame2, "0", 1140, 765, 855, 375);
    Tip(just2, QT_TRANSLATE_NOOP("frmMain", "设置范围为(-10.00~+10.00)/PK系列为-12.8~12.7"));
    Command14 =
        Button("Command14", Frame2, QT_TRANSLATE_NOOP("frmMain", "读取"), 2175, 810, 855, 375);
    Command19 = Button("Command19", Frame2, QT_TRANSLATE_NOOP("frmMain", "设置所有"), 135, 1320,
                       1350, 375, 10.5);
    Command22 = Button("Command22", Frame2, QT_TRANSLATE_NOOP("frmMain", "读取所有"), 1620, 1320,
                       1395, 375, 10.5);

    // NTC B values.
    Frame4 = Frame("Frame4", this, QT_TRANSLATE_NOOP("frmMain", "传感器B值设置"), 6480, 2040, 3375,
                   1875);
    Command56 =
        Button("Command56", Frame4, QT_TRANSLATE_NOOP("frmMain", "Reset"), 2400, 0, 780, 330, 9);
    Command26 =
        Button("Command26", Frame4, QT_TRANSLATE_NOOP("frmMain", "设置"), 135, 360, 735, 375);
    Array_type_CH1 = TextBox("Array_type_CH1", Frame4, "0", 960, 360, 975, 375);
    Tip(Array_type_CH1, QT_TRANSLATE_NOOP("frmMain", "设置范围为(-12.8~12.7)"));
    Command27 =
        Button("Command27", Frame4, QT_TRANSLATE_NOOP("frmMain", "读取CH1"), 2040, 360, 1230, 375);
    Command41 =
        Button("Command41", Frame4, QT_TRANSLATE_NOOP("frmMain", "设置"), 135, 855, 735, 375);
    Array_type_CH2 = TextBox("Array_type_CH2", Frame4, "0", 960, 810, 975, 375);
    Tip(Array_type_CH2, QT_TRANSLATE_NOOP("frmMain", "设置范围为(-12.8~12.7)"));
    Command40 =
        Button("Command40", Frame4, QT_TRANSLATE_NOOP("frmMain", "读取CH2"), 2040, 855, 1230, 375);
    Command55 = Button("Command55", Frame4, QT_TRANSLATE_NOOP("frmMain", "设置所有"), 360, 1290,
                       1350, 375, 10.5);
    Command54 = Button("Command54", Frame4, QT_TRANSLATE_NOOP("frmMain", "读取所有"), 1845, 1290,
                       1395, 375, 10.5);

    // Station address of the module.
    Frame5 =
        Frame("Frame5", this, QT_TRANSLATE_NOOP("frmMain", "站地址设置"), 225, 3975, 2910, 855);
    Command21 =
        Button("Command21", Frame5, QT_TRANSLATE_NOOP("frmMain", "设置"), 75, 360, 855, 375);
    fhGPRSaddr = TextBox("fhGPRSaddr", Frame5, "1", 1035, 360, 855, 375);
    Command20 =
        Button("Command20", Frame5, QT_TRANSLATE_NOOP("frmMain", "读取"), 1935, 360, 855, 375);

    // Baud rate of the module.
    Frame7 = Frame("Frame7", this, QT_TRANSLATE_NOOP("frmMain", "波特率"), 3240, 3975, 3105, 855);
    Command6 = Button("Command6", Frame7, QT_TRANSLATE_NOOP("frmMain", "设置"), 90, 315, 735, 375);
    bt = List("bt", Frame7, Codes(protocol::BaudCodes()), 945, 360, 1215, 330, 10.5);
    Tip(bt, QT_TRANSLATE_NOOP("frmMain", "不支持43000"));
    Command7 =
        Button("Command7", Frame7, QT_TRANSLATE_NOOP("frmMain", "读取"), 2280, 315, 735, 375);

    // NTC resistances.
    Frame8 =
        Frame("Frame8", this, QT_TRANSLATE_NOOP("frmMain", "NTC阻值(Ω)"), 6480, 3960, 3375, 1860);
    RES0 = TextBox("RES0", Frame8, "", 120, 315, 1695, 375);
    Command70 =
        Button("Command70", Frame8, QT_TRANSLATE_NOOP("frmMain", "读取CH1"), 1920, 315, 1335, 375);
    RES1 = TextBox("RES1", Frame8, "", 105, 765, 1695, 375);
    Command69 =
        Button("Command69", Frame8, QT_TRANSLATE_NOOP("frmMain", "读取CH2"), 1920, 765, 1335, 375);
    Command66 = Button("Command66", Frame8, QT_TRANSLATE_NOOP("frmMain", "读取所有"), 720, 1200,
                       1665, 375, 10.5);

    // Stop bits of the module.
    Frame24 = Frame("Frame24", this, QT_TRANSLATE_NOOP("frmMain", "停止位"), 240, 4920, 2895, 855);
    Command64 =
        Button("Command64", Frame24, QT_TRANSLATE_NOOP("frmMain", "设置"), 120, 360, 735, 375);
    usart_stop =
        List("usart_stop", Frame24, Codes(protocol::StopBitCodes()), 960, 360, 975, 330, 10.5);
    Tip(usart_stop, QT_TRANSLATE_NOOP("frmMain", "PC端不支持1.5，可使用2.0停止位测试"));
    Command65 =
        Button("Command65", Frame24, QT_TRANSLATE_NOOP("frmMain", "读取"), 2040, 360, 735, 375);

    // Parity of the module.
    Frame23 = Frame("Frame23", this, QT_TRANSLATE_NOOP("frmMain", "校验"), 3240, 4920, 3135, 885);
    Command60 =
        Button("Command60", Frame23, QT_TRANSLATE_NOOP("frmMain", "设置"), 120, 360, 735, 375);
    usart_PS = List("usart_PS", Frame23, Codes(protocol::ParityCodes()), 960, 360, 1095, 330, 10.5);
    Tip(usart_PS, QT_TRANSLATE_NOOP("frmMain", "可设置为物理量或AD值显示"));
    Command57 =
        Button("Command57", Frame23, QT_TRANSLATE_NOOP("frmMain", "读取"), 2160, 360, 855, 375);

    // Module temperature.
    Frame6 = Frame("Frame6", this, QT_TRANSLATE_NOOP("frmMain", "模块温度"), 240, 5880, 2895, 855);
    NtcTemp = TextBox("NtcTemp", Frame6, "1", 240, 360, 1455, 375);
    Command25 =
        Button("Command25", Frame6, QT_TRANSLATE_NOOP("frmMain", "读取"), 1800, 360, 855, 375);

    // Hardware ID.
    Frame11 = Frame("Frame11", this, QT_TRANSLATE_NOOP("frmMain", "ID"), 3240, 5880, 3135, 810);
    random_ID = TextBox("random_ID", Frame11, "", 240, 240, 1695, 375);
    Tip(random_ID, QT_TRANSLATE_NOOP("frmMain", "硬件随机编号"));
    Command58 =
        Button("Command58", Frame11, QT_TRANSLATE_NOOP("frmMain", "读取"), 2025, 315, 855, 375);

    // Sensor type.
    Frame9 =
        Frame("Frame9", this, QT_TRANSLATE_NOOP("frmMain", "传感器类型"), 6480, 5880, 3135, 795);
    Command11 =
        Button("Command11", Frame9, QT_TRANSLATE_NOOP("frmMain", "设置"), 120, 240, 735, 375);
    sensor_TYPE = List("sensor_TYPE", Frame9, Codes(protocol::SensorTypesDigital()), 960, 240, 1095,
                       330, 10.5);
    Tip(sensor_TYPE, QT_TRANSLATE_NOOP("frmMain", "可设置为物理量或AD值显示"));
    Command10 =
        Button("Command10", Frame9, QT_TRANSLATE_NOOP("frmMain", "读取"), 2160, 240, 855, 375);

    // Sensor update speed.
    Frame10 = Frame("Frame10", this, QT_TRANSLATE_NOOP("frmMain", "传感器更新速度设置"), 240, 6840,
                    2910, 855);
    Command16 =
        Button("Command16", Frame10, QT_TRANSLATE_NOOP("frmMain", "设置"), 75, 360, 855, 375);
    Update_speed = TextBox("Update_speed", Frame10, "1", 1035, 360, 855, 375);
    Command15 =
        Button("Command15", Frame10, QT_TRANSLATE_NOOP("frmMain", "读取"), 1935, 360, 855, 375);

    // Traffic monitor; the clear button overlaps its top edge and stays in front.
    txtMonitor = Named("txtMonitor", new QPlainTextEdit(this));
    txtMonitor->setFont(SongFont(9));
    txtMonitor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMonitor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The notice's lines end in CR LF; the widget keeps each line end as "\n".
    txtMonitor->setPlainText(Tr(QT_TRANSLATE_NOOP("frmMain", "本软件不支持43000波特率")) + u'\n' +
                             Tr(QT_TRANSLATE_NOOP("frmMain", "传感器B值可随便设置,正负温测量，")) +
                             u'\n' + Tr(QT_TRANSLATE_NOOP("frmMain", "温度精确到一位小数点")) +
                             u'\n');
    Place(txtMonitor, 240, 7920, 9435, 1605);
    Command23 =
        Button("Command23", this, QT_TRANSLATE_NOOP("frmMain", "CLR"), 8520, 7800, 825, 330);
    Command23->raise();

    Timer1 = Named("Timer1", new UiTimer(this, false, 300));
    timerPCComm = Named("timerPCComm", new UiTimer(this, true, 0));
}
