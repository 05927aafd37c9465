// The controls of the main window, their captions, lists, tooltips, places and fonts.
#include "protocol/register_table.h"
#include "serial/ui_timer.h"
#include "shell/caption_frame.h"
#include "shell/choose_list.h"
#include "shell/main_window.h"
#include "shell/ui_helpers.h"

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

    ui_.Label5 =
        Named("Label5", new QLabel(Tr(QT_TRANSLATE_NOOP("frmMain", "TM60 调试软件")), this));
    ui_.Label5->setFont(SongFont(27.75, true));
    ui_.Label5->setAlignment(Qt::AlignCenter);
    ui_.Label5->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    Place(ui_.Label5, 240, 120, 9480, 615);

    // Port panel.
    ui_.Frame1 =
        Frame("Frame1", this, QT_TRANSLATE_NOOP("frmMain", "通迅口"), 240, 840, 3810, 1095, 9);
    ui_.ComboPort = List("ComboPort", ui_.Frame1, {}, 120, 240, 975, 300, 9);
    ui_.Combt = List("Combt", ui_.Frame1,
                     Numbers({"300", "600", "1200", "2400", "4800", "9600", "19200", "38400",
                              "43000", "56000", "57600", "115200"}),
                     1200, 240, 1215, 330, 10.5);
    Tip(ui_.Combt, QT_TRANSLATE_NOOP("frmMain", "不支持43000"));
    ui_.StopBit = List("StopBit", ui_.Frame1, Codes({"1", "2"}), 2520, 240, 1215, 330, 10.5);
    Tip(ui_.StopBit, QT_TRANSLATE_NOOP("frmMain", "不支持1.5位"));
    ui_.Parity =
        List("Parity", ui_.Frame1,
             Codes({QT_TRANSLATE_NOOP("frmMain", "None"), QT_TRANSLATE_NOOP("frmMain", "Odd"),
                    QT_TRANSLATE_NOOP("frmMain", "Even")}),
             2520, 600, 1215, 330, 10.5);
    Tip(ui_.Parity, QT_TRANSLATE_NOOP("frmMain", "不支持43000"));
    ui_.cmdClosePort = Button("cmdClosePort", ui_.Frame1, QT_TRANSLATE_NOOP("frmMain", "关闭"), 480,
                              600, 555, 345, 9);
    ui_.cmdOpenPort = Button("cmdOpenPort", ui_.Frame1, QT_TRANSLATE_NOOP("frmMain", "打开"), 1440,
                             585, 585, 345, 9);
    // Placed beyond the frame's right edge and never shown.
    ui_.Command1 = Button("Command1", ui_.Frame1, QT_TRANSLATE_NOOP("frmMain", "自动查找"), 4680,
                          240, 1335, 735);
    Tip(ui_.Command1, QT_TRANSLATE_NOOP("frmMain", "请先关闭串口"));
    ui_.Command1->setVisible(false);

    ui_.Command61 = Button("Command61", this, QT_TRANSLATE_NOOP("frmMain", "复位通信参数"), 4200,
                           1320, 1335, 615, 9);
    Tip(ui_.Command61,
        QT_TRANSLATE_NOOP(
            "frmMain",
            "在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1"));
    ui_.Command59 =
        Button("Command59", this, QT_TRANSLATE_NOOP("frmMain", "重启模块"), 5640, 1320, 1335, 615);

    ui_.Label1 = Named("Label1", new QLabel(Tr(QT_TRANSLATE_NOOP("frmMain", "型号选择")), this));
    ui_.Label1->setFont(SongFont(10.5));
    ui_.Label1->setAlignment(Qt::AlignCenter);
    Place(ui_.Label1, 7560, 1200, 1215, 255);
    ui_.MODEL_X = List("MODEL_X", this, Codes(protocol::ModelNames()), 7560, 1560, 1215, 330, 10.5);
    Tip(ui_.MODEL_X, QT_TRANSLATE_NOOP("frmMain", "不支持1.5位"));

    ui_.Frame15 = Frame("Frame15", this, QT_TRANSLATE_NOOP("frmMain", "地址"), 8880, 960, 975, 810);
    ui_.Slaveaddr = TextBox("Slaveaddr", ui_.Frame15, "0", 105, 315, 735, 375);
    Tip(ui_.Slaveaddr, QT_TRANSLATE_NOOP("frmMain", "需要配置的设备的站地址"));

    // Live temperatures.
    ui_.Frame3 =
        Frame("Frame3", this, QT_TRANSLATE_NOOP("frmMain", "实时温度(℃)"), 240, 2025, 2895, 1860);
    ui_.temp_High =
        Named("temp_High", new QCheckBox(Tr(QT_TRANSLATE_NOOP("frmMain", "0.01度")), ui_.Frame3));
    ui_.temp_High->setFont(SongFont(9, true));
    ui_.temp_High->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    Place(ui_.temp_High, 1680, 0, 975, 285);
    ui_.CH1 = TextBox("CH1", ui_.Frame3, "", 120, 315, 1215, 375);
    ui_.Command8 = Button("Command8", ui_.Frame3, QT_TRANSLATE_NOOP("frmMain", "读取CH1"), 1455,
                          315, 1335, 375);
    ui_.CH2 = TextBox("CH2", ui_.Frame3, "", 105, 765, 1215, 375);
    ui_.Command9 = Button("Command9", ui_.Frame3, QT_TRANSLATE_NOOP("frmMain", "读取CH2"), 1455,
                          765, 1335, 375);
    ui_.Command12 = Button("Command12", ui_.Frame3, QT_TRANSLATE_NOOP("frmMain", "读取所有"), 480,
                           1320, 1665, 375, 10.5);

    // Offsets.
    ui_.Frame2 =
        Frame("Frame2", this, QT_TRANSLATE_NOOP("frmMain", "偏移值设置"), 3240, 2025, 3135, 1860);
    Tip(ui_.Frame2, QT_TRANSLATE_NOOP("frmMain", "(-12.8-12.7)"));
    ui_.Command24 = Button("Command24", ui_.Frame2, QT_TRANSLATE_NOOP("frmMain", "Reset"), 2340, 0,
                           780, 330, 9);
    ui_.Command3 =
        Button("Command3", ui_.Frame2, QT_TRANSLATE_NOOP("frmMain", "设置"), 120, 360, 855, 375);
    ui_.just1 = TextBox("just1", ui_.Frame2, "0", 1125, 315, 855, 375);
    Tip(ui_.just1, QT_TRANSLATE_NOOP("frmMain", "设置范围为(-10.00~+10.00)/PK系列为-12.8~12.7"));
    ui_.Command2 =
        Button("Command2", ui_.Frame2, QT_TRANSLATE_NOOP("frmMain", "读取"), 2160, 360, 855, 375);
    ui_.Command13 =
        Button("Command13", ui_.Frame2, QT_TRANSLATE_NOOP("frmMain", "设置"), 135, 810, 855, 375);
    ui_.just2 = TextBox("just2", ui_.Frame2, "0", 1140, 765, 855, 375);
    Tip(ui_.just2, QT_TRANSLATE_NOOP("frmMain", "设置范围为(-10.00~+10.00)/PK系列为-12.8~12.7"));
    ui_.Command14 =
        Button("Command14", ui_.Frame2, QT_TRANSLATE_NOOP("frmMain", "读取"), 2175, 810, 855, 375);
    ui_.Command19 = Button("Command19", ui_.Frame2, QT_TRANSLATE_NOOP("frmMain", "设置所有"), 135,
                           1320, 1350, 375, 10.5);
    ui_.Command22 = Button("Command22", ui_.Frame2, QT_TRANSLATE_NOOP("frmMain", "读取所有"), 1620,
                           1320, 1395, 375, 10.5);

    // NTC B values.
    ui_.Frame4 = Frame("Frame4", this, QT_TRANSLATE_NOOP("frmMain", "传感器B值设置"), 6480, 2040,
                       3375, 1875);
    ui_.Command56 = Button("Command56", ui_.Frame4, QT_TRANSLATE_NOOP("frmMain", "Reset"), 2400, 0,
                           780, 330, 9);
    ui_.Command26 =
        Button("Command26", ui_.Frame4, QT_TRANSLATE_NOOP("frmMain", "设置"), 135, 360, 735, 375);
    ui_.Array_type_CH1 = TextBox("Array_type_CH1", ui_.Frame4, "0", 960, 360, 975, 375);
    Tip(ui_.Array_type_CH1, QT_TRANSLATE_NOOP("frmMain", "设置范围为(-12.8~12.7)"));
    ui_.Command27 = Button("Command27", ui_.Frame4, QT_TRANSLATE_NOOP("frmMain", "读取CH1"), 2040,
                           360, 1230, 375);
    ui_.Command41 =
        Button("Command41", ui_.Frame4, QT_TRANSLATE_NOOP("frmMain", "设置"), 135, 855, 735, 375);
    ui_.Array_type_CH2 = TextBox("Array_type_CH2", ui_.Frame4, "0", 960, 810, 975, 375);
    Tip(ui_.Array_type_CH2, QT_TRANSLATE_NOOP("frmMain", "设置范围为(-12.8~12.7)"));
    ui_.Command40 = Button("Command40", ui_.Frame4, QT_TRANSLATE_NOOP("frmMain", "读取CH2"), 2040,
                           855, 1230, 375);
    ui_.Command55 = Button("Command55", ui_.Frame4, QT_TRANSLATE_NOOP("frmMain", "设置所有"), 360,
                           1290, 1350, 375, 10.5);
    ui_.Command54 = Button("Command54", ui_.Frame4, QT_TRANSLATE_NOOP("frmMain", "读取所有"), 1845,
                           1290, 1395, 375, 10.5);

    // Station address of the module.
    ui_.Frame5 =
        Frame("Frame5", this, QT_TRANSLATE_NOOP("frmMain", "站地址设置"), 225, 3975, 2910, 855);
    ui_.Command21 =
        Button("Command21", ui_.Frame5, QT_TRANSLATE_NOOP("frmMain", "设置"), 75, 360, 855, 375);
    ui_.fhGPRSaddr = TextBox("fhGPRSaddr", ui_.Frame5, "1", 1035, 360, 855, 375);
    ui_.Command20 =
        Button("Command20", ui_.Frame5, QT_TRANSLATE_NOOP("frmMain", "读取"), 1935, 360, 855, 375);

    // Baud rate of the module.
    ui_.Frame7 =
        Frame("Frame7", this, QT_TRANSLATE_NOOP("frmMain", "波特率"), 3240, 3975, 3105, 855);
    ui_.Command6 =
        Button("Command6", ui_.Frame7, QT_TRANSLATE_NOOP("frmMain", "设置"), 90, 315, 735, 375);
    ui_.bt = List("bt", ui_.Frame7, Codes(protocol::BaudCodes()), 945, 360, 1215, 330, 10.5);
    Tip(ui_.bt, QT_TRANSLATE_NOOP("frmMain", "不支持43000"));
    ui_.Command7 =
        Button("Command7", ui_.Frame7, QT_TRANSLATE_NOOP("frmMain", "读取"), 2280, 315, 735, 375);

    // NTC resistances.
    ui_.Frame8 =
        Frame("Frame8", this, QT_TRANSLATE_NOOP("frmMain", "NTC阻值(Ω)"), 6480, 3960, 3375, 1860);
    ui_.RES0 = TextBox("RES0", ui_.Frame8, "", 120, 315, 1695, 375);
    ui_.Command70 = Button("Command70", ui_.Frame8, QT_TRANSLATE_NOOP("frmMain", "读取CH1"), 1920,
                           315, 1335, 375);
    ui_.RES1 = TextBox("RES1", ui_.Frame8, "", 105, 765, 1695, 375);
    ui_.Command69 = Button("Command69", ui_.Frame8, QT_TRANSLATE_NOOP("frmMain", "读取CH2"), 1920,
                           765, 1335, 375);
    ui_.Command66 = Button("Command66", ui_.Frame8, QT_TRANSLATE_NOOP("frmMain", "读取所有"), 720,
                           1200, 1665, 375, 10.5);

    // Stop bits of the module.
    ui_.Frame24 =
        Frame("Frame24", this, QT_TRANSLATE_NOOP("frmMain", "停止位"), 240, 4920, 2895, 855);
    ui_.Command64 =
        Button("Command64", ui_.Frame24, QT_TRANSLATE_NOOP("frmMain", "设置"), 120, 360, 735, 375);
    ui_.usart_stop =
        List("usart_stop", ui_.Frame24, Codes(protocol::StopBitCodes()), 960, 360, 975, 330, 10.5);
    Tip(ui_.usart_stop, QT_TRANSLATE_NOOP("frmMain", "PC端不支持1.5，可使用2.0停止位测试"));
    ui_.Command65 =
        Button("Command65", ui_.Frame24, QT_TRANSLATE_NOOP("frmMain", "读取"), 2040, 360, 735, 375);

    // Parity of the module.
    ui_.Frame23 =
        Frame("Frame23", this, QT_TRANSLATE_NOOP("frmMain", "校验"), 3240, 4920, 3135, 885);
    ui_.Command60 =
        Button("Command60", ui_.Frame23, QT_TRANSLATE_NOOP("frmMain", "设置"), 120, 360, 735, 375);
    ui_.usart_PS =
        List("usart_PS", ui_.Frame23, Codes(protocol::ParityCodes()), 960, 360, 1095, 330, 10.5);
    Tip(ui_.usart_PS, QT_TRANSLATE_NOOP("frmMain", "可设置为物理量或AD值显示"));
    ui_.Command57 =
        Button("Command57", ui_.Frame23, QT_TRANSLATE_NOOP("frmMain", "读取"), 2160, 360, 855, 375);

    // Module temperature.
    ui_.Frame6 =
        Frame("Frame6", this, QT_TRANSLATE_NOOP("frmMain", "模块温度"), 240, 5880, 2895, 855);
    ui_.NtcTemp = TextBox("NtcTemp", ui_.Frame6, "1", 240, 360, 1455, 375);
    ui_.Command25 =
        Button("Command25", ui_.Frame6, QT_TRANSLATE_NOOP("frmMain", "读取"), 1800, 360, 855, 375);

    // Hardware ID.
    ui_.Frame11 = Frame("Frame11", this, QT_TRANSLATE_NOOP("frmMain", "ID"), 3240, 5880, 3135, 810);
    ui_.random_ID = TextBox("random_ID", ui_.Frame11, "", 240, 240, 1695, 375);
    Tip(ui_.random_ID, QT_TRANSLATE_NOOP("frmMain", "硬件随机编号"));
    ui_.Command58 =
        Button("Command58", ui_.Frame11, QT_TRANSLATE_NOOP("frmMain", "读取"), 2025, 315, 855, 375);

    // Sensor type.
    ui_.Frame9 =
        Frame("Frame9", this, QT_TRANSLATE_NOOP("frmMain", "传感器类型"), 6480, 5880, 3135, 795);
    ui_.Command11 =
        Button("Command11", ui_.Frame9, QT_TRANSLATE_NOOP("frmMain", "设置"), 120, 240, 735, 375);
    ui_.sensor_TYPE = List("sensor_TYPE", ui_.Frame9, Codes(protocol::SensorTypesDigital()), 960,
                           240, 1095, 330, 10.5);
    Tip(ui_.sensor_TYPE, QT_TRANSLATE_NOOP("frmMain", "可设置为物理量或AD值显示"));
    ui_.Command10 =
        Button("Command10", ui_.Frame9, QT_TRANSLATE_NOOP("frmMain", "读取"), 2160, 240, 855, 375);

    // Sensor update speed.
    ui_.Frame10 = Frame("Frame10", this, QT_TRANSLATE_NOOP("frmMain", "传感器更新速度设置"), 240,
                        6840, 2910, 855);
    ui_.Command16 =
        Button("Command16", ui_.Frame10, QT_TRANSLATE_NOOP("frmMain", "设置"), 75, 360, 855, 375);
    ui_.Update_speed = TextBox("Update_speed", ui_.Frame10, "1", 1035, 360, 855, 375);
    ui_.Command15 =
        Button("Command15", ui_.Frame10, QT_TRANSLATE_NOOP("frmMain", "读取"), 1935, 360, 855, 375);

    // Traffic monitor; the clear button overlaps its top edge and stays in front.
    ui_.txtMonitor = Named("txtMonitor", new QPlainTextEdit(this));
    ui_.txtMonitor->setFont(SongFont(9));
    ui_.txtMonitor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui_.txtMonitor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The notice's lines end in CR LF; the widget keeps each line end as "\n".
    ui_.txtMonitor->setPlainText(
        Tr(QT_TRANSLATE_NOOP("frmMain", "本软件不支持43000波特率")) + u'\n' +
        Tr(QT_TRANSLATE_NOOP("frmMain", "传感器B值可随便设置,正负温测量，")) + u'\n' +
        Tr(QT_TRANSLATE_NOOP("frmMain", "温度精确到一位小数点")) + u'\n');
    Place(ui_.txtMonitor, 240, 7920, 9435, 1605);
    ui_.Command23 =
        Button("Command23", this, QT_TRANSLATE_NOOP("frmMain", "CLR"), 8520, 7800, 825, 330);
    ui_.Command23->raise();

    ui_.Timer1 = Named("Timer1", new UiTimer(this, false, 300));
    ui_.timerPCComm = Named("timerPCComm", new UiTimer(this, true, 0));
}
