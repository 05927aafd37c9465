// The main window's device handlers: each button hands its inputs to device/ and applies
// or sends what comes back.
#include "field_text.h"
#include "main_window.h"
#include "model_profiles.h"
#include "request_engine.h"
#include "traffic_monitor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

using device::ReadOp;
using device::Target;
using device::WriteOp;

void frmMain::ConnectDeviceButtons() {
    const std::pair<QPushButton*, ReadOp> reads[] = {
        {Command8, ReadOp::TempCh1},      {Command9, ReadOp::TempCh2},
        {Command12, ReadOp::TempAll},     {Command25, ReadOp::ModuleTemp},
        {Command58, ReadOp::Id},          {Command20, ReadOp::Address},
        {Command7, ReadOp::Baud},         {Command65, ReadOp::StopBits},
        {Command57, ReadOp::Parity},      {Command10, ReadOp::SensorType},
        {Command15, ReadOp::UpdateSpeed}, {Command27, ReadOp::BValueCh1},
        {Command40, ReadOp::BValueCh2},   {Command54, ReadOp::BValueAll},
        {Command2, ReadOp::OffsetCh1},    {Command14, ReadOp::OffsetCh2},
        {Command22, ReadOp::OffsetAll},   {Command70, ReadOp::NtcCh1},
        {Command69, ReadOp::NtcCh2},      {Command66, ReadOp::NtcAll},
    };
    for (const auto& [button, op] : reads)
        connect(button, &QPushButton::clicked, this, [this, op = op] { ReadClick(op); });

    const std::pair<QPushButton*, WriteOp> writes[] = {
        {Command6, WriteOp::Baud},         {Command60, WriteOp::Parity},
        {Command64, WriteOp::StopBits},    {Command11, WriteOp::SensorType},
        {Command16, WriteOp::UpdateSpeed}, {Command21, WriteOp::Address},
        {Command26, WriteOp::BValueCh1},   {Command41, WriteOp::BValueCh2},
        {Command55, WriteOp::BValueAll},   {Command3, WriteOp::OffsetCh1},
        {Command13, WriteOp::OffsetCh2},   {Command19, WriteOp::OffsetAll},
        {Command59, WriteOp::Restart},     {Command61, WriteOp::CommReset},
    };
    for (const auto& [button, op] : writes)
        connect(button, &QPushButton::clicked, this, [this, op = op] { WriteClick(op); });

    connect(Command24, &QPushButton::clicked, this, [this] {
        just1->setText(QStringLiteral("0"));
        just2->setText(QStringLiteral("0"));
    });
    connect(Command56, &QPushButton::clicked, this, [this] {
        Array_type_CH1->setText(QStringLiteral("3950"));
        Array_type_CH2->setText(QStringLiteral("3950"));
    });
    connect(Command23, &QPushButton::clicked, this, [this] { monitor_->Clear(); });

    connect(MODEL_X, &QComboBox::activated, this, &frmMain::MODEL_X_Click);
    connect(bt, &QComboBox::currentIndexChanged, this, &frmMain::bt_Guard);
    connect(bt, &QComboBox::currentTextChanged, this, &frmMain::bt_Guard);
    bt->installEventFilter(this);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bt && event->type() == QEvent::FocusOut)
        bt_Guard();
    return QWidget::eventFilter(watched, event);
}

void frmMain::bt_Guard() {
    // 43000 baud cannot be used: its entry always gives way to 9600.
    if (bt->currentIndex() == 8)
        bt->setCurrentIndex(5);
}

void frmMain::AppendMonitor(const QString& line) {
    monitor_->AppendMonitor(line);
}

QString frmMain::MonitorText() const {
    return monitor_->Text();
}

device::DecodeContext frmMain::CurrentContext() const {
    return {temp_High->isChecked(), MODEL_X->currentIndex(), sensor_TYPE->count()};
}

void frmMain::ReadClick(ReadOp op) {
    if (!engine_)
        return;
    const auto aa = device::AddressByte(Slaveaddr->text().toStdString());
    if (!aa && device::ReadUsesAddress(op)) {
        ShowMessage(QString::fromUtf8("输入值无效!"), QMessageBox::Information);
        return;
    }
    const device::ReadPlan plan = device::PlanRead(op, aa.value_or(std::string()),
                                                   temp_High->isChecked(), MODEL_X->currentIndex());
    engine_->RequestCode = plan.code;
    ApplyUpdates(plan.cleared);
    engine_->SendCommand(plan.commandText);
}

void frmMain::WriteClick(WriteOp op) {
    if (!engine_)
        return;
    device::WriteInput in;
    in.slaveAddr = Slaveaddr->text().toStdString();
    in.modelIndex = MODEL_X->currentIndex();
    switch (op) {
    case WriteOp::Baud:
        in.listIndex = bt->currentIndex();
        break;
    case WriteOp::Parity:
        in.listIndex = usart_PS->currentIndex();
        break;
    case WriteOp::StopBits:
        in.listIndex = usart_stop->currentIndex();
        break;
    case WriteOp::SensorType:
        in.listIndex = sensor_TYPE->currentIndex();
        break;
    case WriteOp::UpdateSpeed:
        in.field1 = Update_speed->text().toStdString();
        break;
    case WriteOp::Address:
        in.field1 = fhGPRSaddr->text().toStdString();
        break;
    case WriteOp::BValueCh1:
    case WriteOp::BValueAll:
        in.field1 = Array_type_CH1->text().toStdString();
        in.field2 = Array_type_CH2->text().toStdString();
        break;
    case WriteOp::BValueCh2:
        in.field1 = Array_type_CH2->text().toStdString();
        break;
    case WriteOp::OffsetCh1:
    case WriteOp::OffsetAll:
        in.field1 = just1->text().toStdString();
        in.field2 = just2->text().toStdString();
        break;
    case WriteOp::OffsetCh2:
        in.field1 = just2->text().toStdString();
        break;
    case WriteOp::Restart:
    case WriteOp::CommReset:
        break;
    }
    const device::WritePlan plan = device::PlanWrite(op, in);
    switch (plan.error) {
    case device::WriteError::NeedsSelection:
        ShowMessage(QString::fromUtf8("请先选择\r\n"));
        return;
    case device::WriteError::InvalidInput:
        ShowMessage(QString::fromUtf8("输入值无效!"), QMessageBox::Information);
        return;
    case device::WriteError::None:
        break;
    }
    engine_->RequestCode = plan.code;
    engine_->SendCommand(plan.commandText);
}

void frmMain::ApplyUpdates(const std::vector<device::Update>& updates) {
    for (const device::Update& u : updates) {
        QComboBox* list = nullptr;
        QLineEdit* box = nullptr;
        switch (u.target) {
        case Target::CH1:
            box = CH1;
            break;
        case Target::CH2:
            box = CH2;
            break;
        case Target::NtcTemp:
            box = NtcTemp;
            break;
        case Target::random_ID:
            box = random_ID;
            break;
        case Target::fhGPRSaddr:
            box = fhGPRSaddr;
            break;
        case Target::Update_speed:
            box = Update_speed;
            break;
        case Target::Array_type_CH1:
            box = Array_type_CH1;
            break;
        case Target::Array_type_CH2:
            box = Array_type_CH2;
            break;
        case Target::just1:
            box = just1;
            break;
        case Target::just2:
            box = just2;
            break;
        case Target::RES0:
            box = RES0;
            break;
        case Target::RES1:
            box = RES1;
            break;
        case Target::bt:
            list = bt;
            break;
        case Target::sensor_TYPE:
            list = sensor_TYPE;
            break;
        case Target::usart_stop:
            list = usart_stop;
            break;
        case Target::usart_PS:
            list = usart_PS;
            break;
        }
        if (list && u.selection) {
            list->setCurrentIndex(u.index);
        } else if (box) {
            box->setText(QString::fromStdString(u.text));
            if (u.colour != device::Colour::Unchanged) {
                QPalette p = box->palette();
                p.setColor(QPalette::Text, u.colour == device::Colour::Red
                                               ? QColor(255, 0, 0)
                                               : palette().color(QPalette::ButtonText));
                box->setPalette(p);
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
    const device::Profile profile = device::ProfileFor(MODEL_X->currentIndex());
    for (device::Group g : profile.enabled)
        for (QWidget* w : groups[static_cast<int>(g)])
            w->setEnabled(true);
    if (profile.replacesSensorList) {
        sensor_TYPE->clear();
        for (const char* entry : profile.sensorList)
            sensor_TYPE->addItem(QString::fromUtf8(entry));
        sensor_TYPE->setCurrentIndex(-1);
    }
}
