// The main window's device handlers and its one binding table: each button to its
// operation, each decoded value to its control.
#include "device/request_engine.h"
#include "protocol/field_text.h"
#include "protocol/models.h"
#include "shell/binding_check.h"
#include "shell/main_window.h"
#include "shell/traffic_monitor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <iterator>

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

// A set button and its write; it takes its input from the controls of the values it
// writes.
struct WriteBinding {
    Button button;
    protocol::WriteId write;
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

// The binding table, from the controls' lines. A line binding a row the table does not
// have, or a row its control cannot show, does not compile.
#define VALUE_BOX(name, parent, text, x, y, w, h, tip, row, clear)                                 \
    static_assert(shell::CanShow(row, false), "no number row " row " for the box " #name);
#define VALUE_LIST(name, parent, entries, x, y, w, h, pt, tip, row)                                \
    static_assert(shell::CanShow(row, true), "no code row " row " for the list " #name);
#include "shell/main_window_controls.h"

constexpr ReadBinding kReads[] = {
#define READ(name, parent, caption, x, y, w, h, pt, read, marks) {&U::name, read, marks},
#include "shell/main_window_controls.h"
};

constexpr WriteBinding kWrites[] = {
#define SET(name, parent, caption, x, y, w, h, pt, tip, write) {&U::name, write},
#include "shell/main_window_controls.h"
};

constexpr ValueBinding kValues[] = {
#define VALUE_BOX(name, parent, text, x, y, w, h, tip, row, clear)                                 \
    {Id(row), &U::name, Clear::clear},
#define VALUE_LIST(name, parent, entries, x, y, w, h, pt, tip, row)                                \
    {Id(row), nullptr, Clear::Blank, &U::name},
#include "shell/main_window_controls.h"
};

// A value has one control: the one its reads fill and its set button takes from.
constexpr bool EachValueBoundOnce() {
    for (std::size_t i = 0; i < std::size(kValues); ++i)
        for (std::size_t j = i + 1; j < std::size(kValues); ++j)
            if (kValues[i].value == kValues[j].value)
                return false;
    return true;
}
static_assert(EachValueBoundOnce(), "a value is shown by two controls");

std::string Text(const QLineEdit* box) {
    return box ? box->text().toStdString() : std::string();
}

const ValueBinding* BindingOf(protocol::ValueId value) {
    for (const ValueBinding& b : kValues)
        if (b.value == value)
            return &b;
    return nullptr;
}

// What a set button takes from the controls of its values: a list's selection or a
// box's text; a pair takes the boxes of both.
protocol::WriteInput InputOf(const frmMainUi& ui, const WriteBinding& b) {
    protocol::WriteInput in;
    const ValueBinding* first = BindingOf(b.write.value());
    if (!first)
        return in;
    if (first->list)
        in.listIndex = (ui.*first->list)->currentIndex();
    if (first->box)
        in.field1 = Text(ui.*first->box);
    if (b.write.pair())
        if (const ValueBinding* second = BindingOf(protocol::IdAt(b.write.value().index() + 1));
            second && second->box)
            in.field2 = Text(ui.*second->box);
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
