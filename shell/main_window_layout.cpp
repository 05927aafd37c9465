// The controls of the main window, their captions, lists, tooltips, places and fonts.
#include "caption_frame.h"
#include "choose_list.h"
#include "main_window.h"
#include "ui_helpers.h"
#include "ui_timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using ui::Place;
using ui::SongFont;

namespace {

constexpr double kFramePt = 10.5;

QGroupBox* Frame(QWidget* parent, const char* caption, int x, int y, int w, int h,
                 double pt = kFramePt) {
    auto* f = new CaptionFrame(QString::fromUtf8(caption), parent);
    f->setFont(SongFont(pt));
    Place(f, x, y, w, h);
    return f;
}

QPushButton* Button(QWidget* parent, const char* caption, int x, int y, int w, int h,
                    double pt = 0) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    if (pt > 0)
        b->setFont(SongFont(pt));
    Place(b, x, y, w, h);
    return b;
}

QLineEdit* TextBox(QWidget* parent, const char* text, int x, int y, int w, int h) {
    auto* t = new QLineEdit(QString::fromUtf8(text), parent);
    t->setAlignment(Qt::AlignCenter);
    Place(t, x, y, w, h);
    return t;
}

QComboBox* List(QWidget* parent, std::initializer_list<const char*> items, int x, int y, int w,
                int h, double pt = 0) {
    auto* c = new ChooseList(parent);
    for (const char* item : items)
        c->addItem(QString::fromUtf8(item));
    c->setCurrentIndex(-1);
    if (pt > 0)
        c->setFont(SongFont(pt));
    Place(c, x, y, w, h);
    return c;
}

void Tip(QWidget* w, const char* text) {
    w->setToolTip(QString::fromUtf8(text));
}

} // namespace

void frmMain::BuildControls() {
    setFont(SongFont(14.25));

    Label5 = new QLabel(QString::fromUtf8("TM60 调试软件"), this);
    Label5->setFont(SongFont(27.75, true));
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    Place(Label5, 240, 120, 9480, 615);

    // Port panel.
    Frame1 = Frame(this, "通迅口", 240, 840, 3810, 1095, 9);
    ComboPort = List(Frame1, {}, 120, 240, 975, 300, 9);
    Combt = List(Frame1,
                 {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "43000", "56000",
                  "57600", "115200"},
                 1200, 240, 1215, 330, 10.5);
    Tip(Combt, "不支持43000");
    StopBit = List(Frame1, {"1", "2"}, 2520, 240, 1215, 330, 10.5);
    Tip(StopBit, "不支持1.5位");
    Parity = List(Frame1, {"None", "Odd", "Even"}, 2520, 600, 1215, 330, 10.5);
    Tip(Parity, "不支持43000");
    cmdClosePort = Button(Frame1, "关闭", 480, 600, 555, 345, 9);
    cmdOpenPort = Button(Frame1, "打开", 1440, 585, 585, 345, 9);
    // Placed beyond the frame's right edge and never shown.
    Command1 = Button(Frame1, "自动查找", 4680, 240, 1335, 735);
    Tip(Command1, "请先关闭串口");
    Command1->setVisible(false);

    Command61 = Button(this, "复位通信参数", 4200, 1320, 1335, 615, 9);
    Tip(Command61, "在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1");
    Command59 = Button(this, "重启模块", 5640, 1320, 1335, 615);

    Label1 = new QLabel(QString::fromUtf8("型号选择"), this);
    Label1->setFont(SongFont(10.5));
    Label1->setAlignment(Qt::AlignCenter);
    Place(Label1, 7560, 1200, 1215, 255);
    MODEL_X =
        List(this, {"TM60N", "TM60D", "TM60H", "TM60P", "TM60K"}, 7560, 1560, 1215, 330, 10.5);
    Tip(MODEL_X, "不支持1.5位");

    Frame15 = Frame(this, "地址", 8880, 960, 975, 810);
    Slaveaddr = TextBox(Frame15, "0", 105, 315, 735, 375);
    Tip(Slaveaddr, "需要配置的设备的站地址");

    // Live temperatures.
    Frame3 = Frame(this, "实时温度(℃)", 240, 2025, 2895, 1860);
    temp_High = new QCheckBox(QString::fromUtf8("0.01度"), Frame3);
    temp_High->setFont(SongFont(9, true));
    temp_High->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    Place(temp_High, 1680, 0, 975, 285);
    CH1 = TextBox(Frame3, "", 120, 315, 1215, 375);
    Command8 = Button(Frame3, "读取CH1", 1455, 315, 1335, 375);
    CH2 = TextBox(Frame3, "", 105, 765, 1215, 375);
    Command9 = Button(Frame3, "读取CH2", 1455, 765, 1335, 375);
    Command12 = Button(Frame3, "读取所有", 480, 1320, 1665, 375, 10.5);

    // Offsets.
    Frame2 = Frame(this, "偏移值设置", 3240, 2025, 3135, 1860);
    Tip(Frame2, "(-12.8-12.7)");
    Command24 = Button(Frame2, "Reset", 2340, 0, 780, 330, 9);
    Command3 = Button(Frame2, "设置", 120, 360, 855, 375);
    just1 = TextBox(Frame2, "0", 1125, 315, 855, 375);
    Tip(just1, "设置范围为(-10.00~+10.00)/PK系列为-12.8~12.7");
    Command2 = Button(Frame2, "读取", 2160, 360, 855, 375);
    Command13 = Button(Frame2, "设置", 135, 810, 855, 375);
    just2 = TextBox(Frame2, "0", 1140, 765, 855, 375);
    Tip(just2, "设置范围为(-10.00~+10.00)/PK系列为-12.8~12.7");
    Command14 = Button(Frame2, "读取", 2175, 810, 855, 375);
    Command19 = Button(Frame2, "设置所有", 135, 1320, 1350, 375, 10.5);
    Command22 = Button(Frame2, "读取所有", 1620, 1320, 1395, 375, 10.5);

    // NTC B values.
    Frame4 = Frame(this, "传感器B值设置", 6480, 2040, 3375, 1875);
    Command56 = Button(Frame4, "Reset", 2400, 0, 780, 330, 9);
    Command26 = Button(Frame4, "设置", 135, 360, 735, 375);
    Array_type_CH1 = TextBox(Frame4, "0", 960, 360, 975, 375);
    Tip(Array_type_CH1, "设置范围为(-12.8~12.7)");
    Command27 = Button(Frame4, "读取CH1", 2040, 360, 1230, 375);
    Command41 = Button(Frame4, "设置", 135, 855, 735, 375);
    Array_type_CH2 = TextBox(Frame4, "0", 960, 810, 975, 375);
    Tip(Array_type_CH2, "设置范围为(-12.8~12.7)");
    Command40 = Button(Frame4, "读取CH2", 2040, 855, 1230, 375);
    Command55 = Button(Frame4, "设置所有", 360, 1290, 1350, 375, 10.5);
    Command54 = Button(Frame4, "读取所有", 1845, 1290, 1395, 375, 10.5);

    // Station address of the module.
    Frame5 = Frame(this, "站地址设置", 225, 3975, 2910, 855);
    Command21 = Button(Frame5, "设置", 75, 360, 855, 375);
    fhGPRSaddr = TextBox(Frame5, "1", 1035, 360, 855, 375);
    Command20 = Button(Frame5, "读取", 1935, 360, 855, 375);

    // Baud rate of the module.
    Frame7 = Frame(this, "波特率", 3240, 3975, 3105, 855);
    Command6 = Button(Frame7, "设置", 90, 315, 735, 375);
    bt = List(Frame7,
              {"不支持", "600", "1200", "2400", "4800", "9600", "19200", "38400", "43000", "56000",
               "57600", "115200"},
              945, 360, 1215, 330, 10.5);
    Tip(bt, "不支持43000");
    Command7 = Button(Frame7, "读取", 2280, 315, 735, 375);

    // NTC resistances.
    Frame8 = Frame(this, "NTC阻值(Ω)", 6480, 3960, 3375, 1860);
    RES0 = TextBox(Frame8, "", 120, 315, 1695, 375);
    Command70 = Button(Frame8, "读取CH1", 1920, 315, 1335, 375);
    RES1 = TextBox(Frame8, "", 105, 765, 1695, 375);
    Command69 = Button(Frame8, "读取CH2", 1920, 765, 1335, 375);
    Command66 = Button(Frame8, "读取所有", 720, 1200, 1665, 375, 10.5);

    // Stop bits of the module.
    Frame24 = Frame(this, "停止位", 240, 4920, 2895, 855);
    Command64 = Button(Frame24, "设置", 120, 360, 735, 375);
    usart_stop = List(Frame24, {"1.0", "1.5", "2.0"}, 960, 360, 975, 330, 10.5);
    Tip(usart_stop, "PC端不支持1.5，可使用2.0停止位测试");
    Command65 = Button(Frame24, "读取", 2040, 360, 735, 375);

    // Parity of the module.
    Frame23 = Frame(this, "校验", 3240, 4920, 3135, 885);
    Command60 = Button(Frame23, "设置", 120, 360, 735, 375);
    usart_PS = List(Frame23, {"NONE", "ODD", "EVEN"}, 960, 360, 1095, 330, 10.5);
    Tip(usart_PS, "可设置为物理量或AD值显示");
    Command57 = Button(Frame23, "读取", 2160, 360, 855, 375);

    // Module temperature.
    Frame6 = Frame(this, "模块温度", 240, 5880, 2895, 855);
    NtcTemp = TextBox(Frame6, "1", 240, 360, 1455, 375);
    Command25 = Button(Frame6, "读取", 1800, 360, 855, 375);

    // Hardware ID.
    Frame11 = Frame(this, "ID", 3240, 5880, 3135, 810);
    random_ID = TextBox(Frame11, "", 240, 240, 1695, 375);
    Tip(random_ID, "硬件随机编号");
    Command58 = Button(Frame11, "读取", 2025, 315, 855, 375);

    // Sensor type.
    Frame9 = Frame(this, "传感器类型", 6480, 5880, 3135, 795);
    Command11 = Button(Frame9, "设置", 120, 240, 735, 375);
    sensor_TYPE =
        List(Frame9, {"DS18B20", "SHT2x", "SHT3x", "SHT4x", "TMP117"}, 960, 240, 1095, 330, 10.5);
    Tip(sensor_TYPE, "可设置为物理量或AD值显示");
    Command10 = Button(Frame9, "读取", 2160, 240, 855, 375);

    // Sensor update speed.
    Frame10 = Frame(this, "传感器更新速度设置", 240, 6840, 2910, 855);
    Command16 = Button(Frame10, "设置", 75, 360, 855, 375);
    Update_speed = TextBox(Frame10, "1", 1035, 360, 855, 375);
    Command15 = Button(Frame10, "读取", 1935, 360, 855, 375);

    // Traffic monitor; the clear button overlaps its top edge and stays in front.
    txtMonitor = new QPlainTextEdit(this);
    txtMonitor->setFont(SongFont(9));
    txtMonitor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMonitor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The notice's lines end in CR LF; the widget keeps each line end as "\n".
    txtMonitor->setPlainText(QString::fromUtf8("本软件不支持43000波特率\n"
                                               "传感器B值可随便设置,正负温测量，\n"
                                               "温度精确到一位小数点\n"));
    Place(txtMonitor, 240, 7920, 9435, 1605);
    Command23 = Button(this, "CLR", 8520, 7800, 825, 330);
    Command23->raise();

    Timer1 = new UiTimer(this, false, 300);
    timerPCComm = new UiTimer(this, true, 0);

    // Object names are the control names, so tests and tools can find them.
    Label5->setObjectName(QStringLiteral("Label5"));
    Frame1->setObjectName(QStringLiteral("Frame1"));
    ComboPort->setObjectName(QStringLiteral("ComboPort"));
    Combt->setObjectName(QStringLiteral("Combt"));
    StopBit->setObjectName(QStringLiteral("StopBit"));
    Parity->setObjectName(QStringLiteral("Parity"));
    cmdClosePort->setObjectName(QStringLiteral("cmdClosePort"));
    cmdOpenPort->setObjectName(QStringLiteral("cmdOpenPort"));
    Command1->setObjectName(QStringLiteral("Command1"));
    Command61->setObjectName(QStringLiteral("Command61"));
    Command59->setObjectName(QStringLiteral("Command59"));
    Label1->setObjectName(QStringLiteral("Label1"));
    MODEL_X->setObjectName(QStringLiteral("MODEL_X"));
    Frame15->setObjectName(QStringLiteral("Frame15"));
    Slaveaddr->setObjectName(QStringLiteral("Slaveaddr"));
    Frame3->setObjectName(QStringLiteral("Frame3"));
    temp_High->setObjectName(QStringLiteral("temp_High"));
    CH1->setObjectName(QStringLiteral("CH1"));
    Command8->setObjectName(QStringLiteral("Command8"));
    CH2->setObjectName(QStringLiteral("CH2"));
    Command9->setObjectName(QStringLiteral("Command9"));
    Command12->setObjectName(QStringLiteral("Command12"));
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Command24->setObjectName(QStringLiteral("Command24"));
    Command3->setObjectName(QStringLiteral("Command3"));
    just1->setObjectName(QStringLiteral("just1"));
    Command2->setObjectName(QStringLiteral("Command2"));
    Command13->setObjectName(QStringLiteral("Command13"));
    just2->setObjectName(QStringLiteral("just2"));
    Command14->setObjectName(QStringLiteral("Command14"));
    Command19->setObjectName(QStringLiteral("Command19"));
    Command22->setObjectName(QStringLiteral("Command22"));
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Command56->setObjectName(QStringLiteral("Command56"));
    Command26->setObjectName(QStringLiteral("Command26"));
    Array_type_CH1->setObjectName(QStringLiteral("Array_type_CH1"));
    Command27->setObjectName(QStringLiteral("Command27"));
    Command41->setObjectName(QStringLiteral("Command41"));
    Array_type_CH2->setObjectName(QStringLiteral("Array_type_CH2"));
    Command40->setObjectName(QStringLiteral("Command40"));
    Command55->setObjectName(QStringLiteral("Command55"));
    Command54->setObjectName(QStringLiteral("Command54"));
    Frame5->setObjectName(QStringLiteral("Frame5"));
    Command21->setObjectName(QStringLiteral("Command21"));
    fhGPRSaddr->setObjectName(QStringLiteral("fhGPRSaddr"));
    Command20->setObjectName(QStringLiteral("Command20"));
    Frame7->setObjectName(QStringLiteral("Frame7"));
    Command6->setObjectName(QStringLiteral("Command6"));
    bt->setObjectName(QStringLiteral("bt"));
    Command7->setObjectName(QStringLiteral("Command7"));
    Frame8->setObjectName(QStringLiteral("Frame8"));
    RES0->setObjectName(QStringLiteral("RES0"));
    Command70->setObjectName(QStringLiteral("Command70"));
    RES1->setObjectName(QStringLiteral("RES1"));
    Command69->setObjectName(QStringLiteral("Command69"));
    Command66->setObjectName(QStringLiteral("Command66"));
    Frame24->setObjectName(QStringLiteral("Frame24"));
    Command64->setObjectName(QStringLiteral("Command64"));
    usart_stop->setObjectName(QStringLiteral("usart_stop"));
    Command65->setObjectName(QStringLiteral("Command65"));
    Frame23->setObjectName(QStringLiteral("Frame23"));
    Command60->setObjectName(QStringLiteral("Command60"));
    usart_PS->setObjectName(QStringLiteral("usart_PS"));
    Command57->setObjectName(QStringLiteral("Command57"));
    Frame6->setObjectName(QStringLiteral("Frame6"));
    NtcTemp->setObjectName(QStringLiteral("NtcTemp"));
    Command25->setObjectName(QStringLiteral("Command25"));
    Frame11->setObjectName(QStringLiteral("Frame11"));
    random_ID->setObjectName(QStringLiteral("random_ID"));
    Command58->setObjectName(QStringLiteral("Command58"));
    Frame9->setObjectName(QStringLiteral("Frame9"));
    Command11->setObjectName(QStringLiteral("Command11"));
    sensor_TYPE->setObjectName(QStringLiteral("sensor_TYPE"));
    Command10->setObjectName(QStringLiteral("Command10"));
    Frame10->setObjectName(QStringLiteral("Frame10"));
    Command16->setObjectName(QStringLiteral("Command16"));
    Update_speed->setObjectName(QStringLiteral("Update_speed"));
    Command15->setObjectName(QStringLiteral("Command15"));
    Command23->setObjectName(QStringLiteral("Command23"));
    txtMonitor->setObjectName(QStringLiteral("txtMonitor"));
    Timer1->setObjectName(QStringLiteral("Timer1"));
    timerPCComm->setObjectName(QStringLiteral("timerPCComm"));
}
