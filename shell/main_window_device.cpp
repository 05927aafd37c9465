// The main window's device handlers and its one binding table: each button to its
// operation, each decoded value to its control.
#include "field_text.h"
#include "main_window.h"
#include "models.h"
#include "request_engine.h"
#include "traffic_monitor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;
using protocol::ReadOp;
using protocol::Value;
using protocol::WriteOp;

namespace {

using Button = QPushButton* frmMainUi::*;
using Box = QLineEdit* frmMainUi::*;
using ListBox = QComboBox* frmMainUi::*;

struct ReadBinding {
    Button button;
    ReadOp op;
};

// A set button, its operation and the controls it takes its input from.
struct WriteBinding {
    Button button;
    WriteOp op;
    ListBox list = nullptr;
    Box field1 = nullptr;
    Box field2 = nullptr;
};

// The control that shows a value: a text box or a list.
struct ValueBinding {
    Value value;
    Box box = nullptr;
    ListBox list = nullptr;
};

using U = frmMainUi;

// clang-format off
const ReadBinding kReads[] = {
    {&U::Command8,  ReadOp::TempCh1},     {&U::Command9,  ReadOp::TempCh2},
    {&U::Command12, ReadOp::TempAll},     {&U::Command25, ReadOp::ModuleTemp},
    {&U::Command58, ReadOp::Id},          {&U::Command20, ReadOp::Address},
    {&U::Command7,  ReadOp::Baud},        {&U::Command65, ReadOp::StopBits},
    {&U::Command57, ReadOp::Parity},      {&U::Command10, ReadOp::SensorType},
    {&U::Command15, ReadOp::UpdateSpeed}, {&U::Command27, ReadOp::BValueCh1},
    {&U::Command40, ReadOp::BValueCh2},   {&U::Command54, ReadOp::BValueAll},
    {&U::Command2,  ReadOp::OffsetCh1},   {&U::Command14, ReadOp::OffsetCh2},
    {&U::Command22, ReadOp::OffsetAll},   {&U::Command70, ReadOp::NtcCh1},
    {&U::Command69, ReadOp::NtcCh2},      {&U::Command66, ReadOp::NtcAll},
};

const WriteBinding kWrites[] = {
    {&U::Command6,  WriteOp::Baud,        &U::bt},
    {&U::Command60, WriteOp::Parity,      &U::usart_PS},
    {&U::Command64, WriteOp::StopBits,    &U::usart_stop},
    {&U::Command11, WriteOp::SensorType,  &U::sensor_TYPE},
    {&U::Command16, WriteOp::UpdateSpeed, nullptr, &U::Update_speed},
    {&U::Command21, WriteOp::Address,     nullptr, &U::fhGPRSaddr},
    {&U::Command26, WriteOp::BValueCh1,   nullptr, &U::Array_type_CH1},
    {&U::Command41, WriteOp::BValueCh2,   nullptr, &U::Array_type_CH2},
    {&U::Command55, WriteOp::BValueAll,   nullptr, &U::Array_type_CH1, &U::Array_type_CH2},
    {&U::Command3,  WriteOp::OffsetCh1,   nullptr, &U::just1},
    {&U::Command13, WriteOp::OffsetCh2,   nullptr, &U::just2},
    {&U::Command19, WriteOp::OffsetAll,   nullptr, &U::just1, &U::just2},
    {&U::Command59, WriteOp::Restart},
    {&U::Command61, WriteOp::CommReset},
};

const ValueBinding kValues[] = {
    {Value::Ch1Temperature,    &U::CH1},
    {Value::Ch2Temperature,    &U::CH2},
    {Value::ModuleTemperature, &U::NtcTemp},
    {Value::HardwareId,        &U::random_ID},
    {Value::StationAddress,    &U::fhGPRSaddr},
    {Value::UpdateSpeed,       &U::Update_speed},
    {Value::BValueCh1,         &U::Array_type_CH1},
    {Value::BValueCh2,         &U::Array_type_CH2},
    {Value::OffsetCh1,         &U::just1},
    {Value::OffsetCh2,         &U::just2},
    {Value::NtcResistanceCh1,  &U::RES0},
    {Value::NtcResistanceCh2,  &U::RES1},
    {Value::BaudCode,          nullptr, &U::bt},
    {Value::SensorType,        nullptr, &U::sensor_TYPE},
    {Value::StopBitsCode,      nullptr, &U::usart_stop},
    {Value::ParityCode,        nullptr, &U::usart_PS},
};
// clang-format on

const WriteBinding& BindingOf(WriteOp op) {
    for (const WriteBinding& b : kWrites)
        if (b.op == op)
            return b;
    return kWrites[0]; // every WriteOp has a binding
}

std::string Text(const QLineEdit* box) {
    return box ? box->text().toStdString() : std::string();
}

} // namespace

void frmMain::ConnectDeviceButtons() {
    for (const ReadBinding& b : kReads)
        connect(this->*b.button, &QPushButton::clicked, this, [this, op = b.op] { ReadClick(op); });
    for (const WriteBinding& b : kWrites)
        connect(this->*b.button, &QPushButton::clicked, this,
                [this, op = b.op] { WriteClick(op); });

    connect(Command24, &QPushButton::clicked, this, [this] {
        just1->setText(u"0"_s);
        just2->setText(u"0"_s);
    });
    connect(Command56, &QPushButton::clicked, this, [this] {
        Array_type_CH1->setText(u"3950"_s);
        Array_type_CH2->setText(u"3950"_s);
    });
    connect(Command23, &QPushButton::clicked, this, [this] { monitor_->Clear(); });

    connect(MODEL_X, &QComboBox::activated, this, &frmMain::MODEL_X_Click);
    connect(bt, &QComboBox::currentIndexChanged, this, &frmMain::bt_Guard);
    connect(bt, &QComboBox::currentTextChanged, this, &frmMain::bt_Guard);
    bt->installEventFilter(this);

    // What the decoders read at decode time.
    connect(temp_High, &QCheckBox::toggled, this, &frmMain::PushDecodeContext);
    connect(MODEL_X, &QComboBox::currentIndexChanged, this, &frmMain::PushDecodeContext);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bt && event->type() == QEvent::FocusOut)
        bt_Guard();
    return QWidget::eventFilter(watched, event);
}

void frmMain::bt_Guard() {
    if (bt->currentIndex() == protocol::kBaudCodeUnusable)
        bt->setCurrentIndex(protocol::kBaudCode9600);
}

void frmMain::AppendMonitor(const QString& line) {
    monitor_->AppendMonitor(line);
}

QString frmMain::MonitorText() const {
    return monitor_->Text();
}

void frmMain::PushDecodeContext() {
    if (engine_)
        engine_->setDecodeContext(
            {temp_High->isChecked(), MODEL_X->currentIndex(), sensor_TYPE->count()});
}

void frmMain::ReadClick(ReadOp op) {
    if (!engine_)
        return;
    const auto aa = protocol::StationByte(Slaveaddr->text().toStdString());
    if (!aa && protocol::ReadUsesAddress(op)) {
        ShowMessage(tr("输入值无效!"), QMessageBox::Information);
        return;
    }
    const protocol::ReadPlan plan =
        protocol::PlanRead(op, aa.value_or(0), temp_High->isChecked(), MODEL_X->currentIndex());
    ApplyUpdates(plan.cleared);
    engine_->Send(plan.code, protocol::CommandText(plan.request));
}

void frmMain::WriteClick(WriteOp op) {
    if (!engine_)
        return;
    const WriteBinding& b = BindingOf(op);
    protocol::WriteInput in;
    in.slaveAddr = Slaveaddr->text().toStdString();
    in.modelIndex = MODEL_X->currentIndex();
    in.codes = codes_;
    if (b.list)
        in.listIndex = (this->*b.list)->currentIndex();
    if (b.field1)
        in.field1 = Text(this->*b.field1);
    if (b.field2)
        in.field2 = Text(this->*b.field2);
    const protocol::WritePlan plan = protocol::PlanWrite(op, in);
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
    engine_->Send(plan.code, protocol::CommandText(plan.request));
}

void frmMain::ApplyUpdates(const std::vector<protocol::Update>& updates) {
    for (const protocol::Update& u : updates) {
        for (const ValueBinding& b : kValues) {
            if (b.value != u.value)
                continue;
            if (b.list && u.selection) {
                (this->*b.list)->setCurrentIndex(u.index);
            } else if (b.box) {
                QLineEdit* box = this->*b.box;
                box->setText(QString::fromStdString(u.text));
                if (u.colour != protocol::Colour::Unchanged) {
                    QPalette p = box->palette();
                    p.setColor(QPalette::Text, u.colour == protocol::Colour::Red
                                                   ? QColor(255, 0, 0)
                                                   : palette().color(QPalette::ButtonText));
                    box->setPalette(p);
                }
            }
        }
    }
}

void frmMain::MODEL_X_Click() {
    const std::vector<QWidget*> groups[] = {
        {Frame4, Command26, Command27, Command41, Command40, Command55, Command54, Array_type_CH1,
         Array_type_CH2},
        {Frame8, RES0, Command70, Command69, Command66},
        {Frame6, NtcTemp, Command25},
        {Frame10, Command16, Command15, Update_speed},
        {Frame9, Command11, sensor_TYPE, Command10},
        {temp_High},
    };
    for (const auto& group : groups)
        for (QWidget* w : group)
            w->setEnabled(false);
    const protocol::Profile profile = protocol::ProfileFor(MODEL_X->currentIndex());
    for (protocol::Group g : profile.enabled)
        for (QWidget* w : groups[static_cast<int>(g)])
            w->setEnabled(true);
    if (profile.replacesSensorList) {
        sensor_TYPE->clear();
        for (std::size_t i = 0; i < profile.sensorList.size; ++i)
            sensor_TYPE->addItem(QString::fromUtf8(profile.sensorList[i]), static_cast<int>(i));
        sensor_TYPE->setCurrentIndex(-1);
    }
    PushDecodeContext();
}
