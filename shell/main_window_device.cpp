// The main window's device handlers and its one binding table: each button to its
// operation, each decoded value to its control.
#include "device/request_engine.h"
#include "protocol/field_text.h"
#include "protocol/models.h"
#include "shell/main_window.h"
#include "shell/traffic_monitor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using protocol::GroupReadOf;
using protocol::Id;
using protocol::PairWriteOf;
using protocol::ReadOf;
using protocol::WriteOf;

namespace {

using Button = QPushButton* frmMainUi::*;
using Box = QLineEdit* frmMainUi::*;
using ListBox = QComboBox* frmMainUi::*;

struct ReadBinding {
    Button button;
    protocol::ReadId read;
    bool colourRule = false; // fine readings off 25 degrees are marked red
};

// A set button, its write and the controls it takes its input from.
struct WriteBinding {
    Button button;
    protocol::WriteId write;
    ListBox list = nullptr;
    Box field1 = nullptr;
    Box field2 = nullptr;
};

// How a read button clears the box of a value it reads.
enum class Clear { Blank, Empty };

// The control that shows a value: a text box or a list.
struct ValueBinding {
    protocol::ValueId value;
    Box box = nullptr;
    Clear clear = Clear::Blank;
    ListBox list = nullptr;
};

using U = frmMainUi;

// clang-format off
constexpr ReadBinding kReads[] = {
    {&U::Command8,  ReadOf("ch1")},          {&U::Command9,  ReadOf("ch2")},
    {&U::Command12, GroupReadOf("ch1"), true}, {&U::Command25, ReadOf("module-temp")},
    {&U::Command58, ReadOf("id")},           {&U::Command20, ReadOf("address")},
    {&U::Command7,  ReadOf("baud")},         {&U::Command65, ReadOf("stop-bits")},
    {&U::Command57, ReadOf("parity")},       {&U::Command10, ReadOf("sensor")},
    {&U::Command15, ReadOf("update-speed")}, {&U::Command27, ReadOf("b1")},
    {&U::Command40, ReadOf("b2")},           {&U::Command54, GroupReadOf("b1")},
    {&U::Command2,  ReadOf("offset1")},      {&U::Command14, ReadOf("offset2")},
    {&U::Command22, GroupReadOf("offset1")}, {&U::Command70, ReadOf("ntc1")},
    {&U::Command69, ReadOf("ntc2")},         {&U::Command66, GroupReadOf("ntc1")},
};

constexpr WriteBinding kWrites[] = {
    {&U::Command6,  WriteOf("baud"),         &U::bt},
    {&U::Command60, WriteOf("parity"),       &U::usart_PS},
    {&U::Command64, WriteOf("stop-bits"),    &U::usart_stop},
    {&U::Command11, WriteOf("sensor"),       &U::sensor_TYPE},
    {&U::Command16, WriteOf("update-speed"), nullptr, &U::Update_speed},
    {&U::Command21, WriteOf("address"),      nullptr, &U::fhGPRSaddr},
    {&U::Command26, WriteOf("b1"),           nullptr, &U::Array_type_CH1},
    {&U::Command41, WriteOf("b2"),           nullptr, &U::Array_type_CH2},
    {&U::Command55, PairWriteOf("b1"),       nullptr, &U::Array_type_CH1, &U::Array_type_CH2},
    {&U::Command3,  WriteOf("offset1"),      nullptr, &U::just1},
    {&U::Command13, WriteOf("offset2"),      nullptr, &U::just2},
    {&U::Command19, PairWriteOf("offset1"),  nullptr, &U::just1, &U::just2},
    {&U::Command59, WriteOf("restart")},
    {&U::Command61, WriteOf("comm-reset")},
};

constexpr ValueBinding kValues[] = {
    {Id("ch1"),          &U::CH1},
    {Id("ch2"),          &U::CH2},
    {Id("module-temp"),  &U::NtcTemp,        Clear::Empty},
    {Id("id"),           &U::random_ID,      Clear::Empty},
    {Id("address"),      &U::fhGPRSaddr},
    {Id("update-speed"), &U::Update_speed},
    {Id("b1"),           &U::Array_type_CH1, Clear::Empty},
    {Id("b2"),           &U::Array_type_CH2, Clear::Empty},
    {Id("offset1"),      &U::just1},
    {Id("offset2"),      &U::just2},
    {Id("ntc1"),         &U::RES0,           Clear::Empty},
    {Id("ntc2"),         &U::RES1,           Clear::Empty},
    {Id("baud"),         nullptr, Clear::Blank, &U::bt},
    {Id("sensor"),       nullptr, Clear::Blank, &U::sensor_TYPE},
    {Id("stop-bits"),    nullptr, Clear::Blank, &U::usart_stop},
    {Id("parity"),       nullptr, Clear::Blank, &U::usart_PS},
};
// clang-format on

std::string Text(const QLineEdit* box) {
    return box ? box->text().toStdString() : std::string();
}

// What a set button takes from its list and fields.
protocol::WriteInput InputOf(const frmMainUi& ui, const WriteBinding& b) {
    protocol::WriteInput in;
    if (b.list)
        in.listIndex = (ui.*b.list)->currentIndex();
    if (b.field1)
        in.field1 = Text(ui.*b.field1);
    if (b.field2)
        in.field2 = Text(ui.*b.field2);
    return in;
}

// Whether the read with this request code marks fine readings by colour.
bool ColourRuleOf(int code) {
    for (const ReadBinding& b : kReads)
        if (b.read.code() == code)
            return b.colourRule;
    return false;
}

// A temperature read off 25 degrees by more than 0.05.
bool OffTwentyFive(std::int32_t raw) {
    return raw > 2505 || raw < 2495;
}

} // namespace

void frmMain::ConnectDeviceButtons() {
    for (const ReadBinding& b : kReads)
        connect(ui_.*b.button, &QPushButton::clicked, this,
                [this, read = b.read] { ReadClick(read); });
    for (const WriteBinding& b : kWrites)
        connect(ui_.*b.button, &QPushButton::clicked, this,
                [this, &b] { WriteClick(b.write, InputOf(ui_, b)); });

    connect(ui_.Command24, &QPushButton::clicked, this, [this] {
        ui_.just1->setText(u"0"_s);
        ui_.just2->setText(u"0"_s);
    });
    connect(ui_.Command56, &QPushButton::clicked, this, [this] {
        ui_.Array_type_CH1->setText(u"3950"_s);
        ui_.Array_type_CH2->setText(u"3950"_s);
    });
    connect(ui_.Command23, &QPushButton::clicked, this, [this] { monitor_->Clear(); });

    connect(ui_.MODEL_X, &QComboBox::activated, this, &frmMain::MODEL_X_Click);
    connect(ui_.bt, &QComboBox::currentIndexChanged, this, &frmMain::bt_Guard);
    connect(ui_.bt, &QComboBox::currentTextChanged, this, &frmMain::bt_Guard);
    ui_.bt->installEventFilter(this);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_.bt && event->type() == QEvent::FocusOut)
        bt_Guard();
    return QWidget::eventFilter(watched, event);
}

void frmMain::bt_Guard() {
    if (ui_.bt->currentIndex() == protocol::kBaudCodeUnusable)
        ui_.bt->setCurrentIndex(protocol::kBaudCode9600);
}

void frmMain::AppendMonitor(const QString& line) {
    monitor_->AppendMonitor(line);
}

QString frmMain::MonitorText() const {
    return monitor_->Text();
}

void frmMain::ReadClick(protocol::ReadId read) {
    if (!engine_)
        return;
    const auto station = protocol::StationByte(ui_.Slaveaddr->text().toStdString());
    if (!station && protocol::ReadUsesAddress(read)) {
        ShowMessage(tr("输入值无效!"), QMessageBox::Information);
        return;
    }
    const protocol::Request request = protocol::PlanRead(
        read, station.value_or(0), ui_.temp_High->isChecked(), ui_.MODEL_X->currentIndex());
    ClearTargets(protocol::ValuesRead(request));
    engine_->Send(request);
}

void frmMain::WriteClick(protocol::WriteId write, protocol::WriteInput in) {
    if (!engine_)
        return;
    in.station = protocol::StationByte(ui_.Slaveaddr->text().toStdString());
    in.modelIndex = ui_.MODEL_X->currentIndex();
    const protocol::WritePlan plan = protocol::PlanWrite(write, in, codes_);
    switch (plan.error) {
    case protocol::WriteError::NeedsSelection:
        ShowMessage(tr("请先选择") + u"\r\n"_s);
        return;
    case protocol::WriteError::InvalidInput:
        ShowMessage(tr("输入值无效!"), QMessageBox::Information);
        return;
    case protocol::WriteError::None:
        break;
    }
    engine_->Send(plan.request);
}

void frmMain::ClearTargets(const std::vector<protocol::ValueId>& values) {
    for (protocol::ValueId v : values)
        for (const ValueBinding& b : kValues) {
            if (b.value != v)
                continue;
            if (b.list)
                (ui_.*b.list)->setCurrentIndex(-1);
            else
                (ui_.*b.box)->setText(b.clear == Clear::Blank ? u" "_s : QString());
        }
}

void frmMain::ApplyReadings(const protocol::Decoded& decoded) {
    const bool colourRule = ColourRuleOf(decoded.code);
    for (const protocol::ValueReading& v : decoded.readings) {
        const protocol::Reading& r = v.reading;
        for (const ValueBinding& b : kValues) {
            if (b.value != v.value)
                continue;
            if (b.list) {
                QComboBox* list = ui_.*b.list;
                // -1 is a valid outcome: the list is left without selection.
                if (r.index >= -1 && r.index < list->count())
                    list->setCurrentIndex(r.index);
                continue;
            }
            QLineEdit* box = ui_.*b.box;
            if (r.kind == protocol::Reading::SensorError) {
                box->setText(u"错误"_s);
                continue;
            }
            box->setText(QString::fromStdString(r.text));
            if (colourRule && r.kind == protocol::Reading::Number &&
                r.scale == protocol::kScaleFine) {
                QPalette p = box->palette();
                p.setColor(QPalette::Text, OffTwentyFive(r.raw)
                                               ? QColor(255, 0, 0)
                                               : palette().color(QPalette::ButtonText));
                box->setPalette(p);
            }
        }
    }
}

void frmMain::MODEL_X_Click() {
    using protocol::Group;
    const std::pair<Group, std::vector<QWidget*>> groups[] = {
        {Group::BValue,
         {ui_.Frame4, ui_.Command26, ui_.Command27, ui_.Command41, ui_.Command40, ui_.Command55,
          ui_.Command54, ui_.Array_type_CH1, ui_.Array_type_CH2}},
        {Group::NtcResistance, {ui_.Frame8, ui_.RES0, ui_.Command70, ui_.Command69, ui_.Command66}},
        {Group::ModuleTemperature, {ui_.Frame6, ui_.NtcTemp, ui_.Command25}},
        {Group::UpdateSpeed, {ui_.Frame10, ui_.Command16, ui_.Command15, ui_.Update_speed}},
        {Group::SensorType, {ui_.Frame9, ui_.Command11, ui_.sensor_TYPE, ui_.Command10}},
        {Group::Resolution, {ui_.temp_High}},
    };
    // Every group is disabled first, in this order.
    for (const auto& group : groups)
        for (QWidget* w : group.second)
            w->setEnabled(false);
    const protocol::Profile profile = protocol::ProfileFor(ui_.MODEL_X->currentIndex());
    for (const auto& group : groups)
        if (std::find(profile.enabled.begin(), profile.enabled.end(), group.first) !=
            profile.enabled.end())
            for (QWidget* w : group.second)
                w->setEnabled(true);
    if (profile.replacesSensorList) {
        ui_.sensor_TYPE->clear();
        for (std::size_t i = 0; i < profile.sensorList.size; ++i)
            ui_.sensor_TYPE->addItem(QString::fromUtf8(profile.sensorList[i]), static_cast<int>(i));
        ui_.sensor_TYPE->setCurrentIndex(-1);
    }
}
