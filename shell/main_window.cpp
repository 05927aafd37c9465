/*
 * Ties the window's controls to the serial port and the request engine. The constructor only
 * builds and connects controls; the first Show runs Form_Load, which creates oComm and engine_,
 * reads the settings and fills the port list. From then on engine signals bring readings, messages
 * and frames back to the window. Form_Unload takes this down once, from closeEvent or the
 * destructor, whichever comes first.
 */
#include "shell/main_window.h"

#include "autodetect/auto_detect.h"
#include "device/request_engine.h"
#include "serial/serial_port.h"
#include "serial/ui_timer.h"
#include "shell/firmware_codes_setting.h"
#include "shell/maker_info.h"
#include "shell/settings_store.h"
#include "shell/traffic_monitor.h"
#include "shell/window_place.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kKeyComPort = u"ComPort"_s;
const QString kKeyBaudrate = u"Baudrate"_s;

// Drawn by scripts/make-icons; the same images are installed for the desktop.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/tm60tool-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

frmMain::frmMain(SerialLibrary& library, TickSource& clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      library_(library), clock_(clock) {
    setWindowTitle(tr("TM60 变送器 调试软件 ") + QString::fromUtf8(maker::kWebAddress).toUpper());
    setWindowIcon(ProgramIcon());
    setFixedSize(664, 646);
    // Has to come first: the monitor and the connections below need the controls to exist.
    BuildControls();
    monitor_ = std::make_unique<TrafficMonitor>(ui_.txtMonitor);
    ConnectDeviceButtons();

    connect(ui_.cmdOpenPort, &QPushButton::clicked, this, &frmMain::cmdOpenPort_Click);
    connect(ui_.cmdClosePort, &QPushButton::clicked, this, &frmMain::cmdClosePort_Click);
    connect(ui_.Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
}

frmMain::~frmMain() {
    Form_Unload();
}

void frmMain::ShowMessage(const QString& text, QMessageBox::Icon icon, const QString& title) {
    if (messageSink_) {
        messageSink_(text, icon, title);
        return;
    }
    // Form_Load runs before show(), so a box raised there gets no parent rather than a window that
    // is not yet visible.
    QMessageBox box(icon, title, text, QMessageBox::Ok, isVisible() ? this : nullptr);
    box.exec();
}

void frmMain::Show() {
    if (!loaded_) {
        // Set before Form_Load, whose message box can run an event loop: a Show arriving from
        // there must not load a second time.
        loaded_ = true;
        Form_Load();
        window_place::OnScreen(*this);
    }
    show();
    raise();
    activateWindow();
}

void frmMain::Form_Load() {
    AllowMonitor = true;
    NewDetector();
    // Created before engine_, which is built on it, and before FillPortList, which asks it for the
    // ports.
    oComm = std::make_unique<cComm>(library_, clock_);
    oComm->InitObject(ui_.timerPCComm);
    engine_ = std::make_unique<device::RequestEngine>(*oComm, *ui_.Timer1);
    codes_ = settings::ReadFirmwareCodes();
    ConnectEngine();
    ui_.StopBit->setCurrentIndex(0);
    ui_.Parity->setCurrentIndex(0);
    SetButtonState();
    FillPortList();
    const int baud = settings::ReadPosition(kKeyBaudrate);
    // A stored position past the end selects the first entry: with 5 rates in the list, 4 is the
    // last one accepted and 5 gives 0.
    ui_.Combt->setCurrentIndex(baud < ui_.Combt->count() ? baud : 0);
}

void frmMain::ConnectEngine() {
    device::RequestEngine* e = engine_.get();
    connect(e, &device::RequestEngine::Decoded, this, &frmMain::ApplyReadings);
    connect(e, &device::RequestEngine::Message, this, &frmMain::ShowEngineMessage);
    connect(e, &device::RequestEngine::FrameSent, this, [this](const ByteArray& frame) {
        // Tested for each frame, so a change of AllowMonitor takes effect without reconnecting the
        // signals.
        if (AllowMonitor)
            AppendMonitor(tr("发送: ") + u"\r\n"_s + QString::fromStdString(GetHEXString(frame)));
    });
    connect(e, &device::RequestEngine::FrameReceived, this, [this](const ByteArray& frame) {
        if (AllowMonitor)
            AppendMonitor(tr("接收: ") + u"\r\n"_s + QString::fromStdString(GetHEXString(frame)));
    });
}

void frmMain::ShowEngineMessage(device::EngineMessage message) {
    switch (message) {
    case device::EngineMessage::PortNotOpen:
        ShowMessage(tr("串口未打开!"), QMessageBox::Information);
        return;
    case device::EngineMessage::SendFailed:
        ShowMessage(tr("串口发送失败!"), QMessageBox::Information);
        return;
    case device::EngineMessage::ResetSucceeded:
        ShowMessage(tr("复位成功"));
        return;
    }
}

void frmMain::FillPortList() {
    std::vector<std::int32_t> ports;
    const std::int32_t count = oComm->GetComPortList(ports);
    if (count > 0) {
        ui_.ComboPort->clear();
        // An item shows "COM3" and carries 3 as its data. cmdOpenPort_Click reads the data, so the
        // port opened does not depend on the item's text or place.
        for (std::int32_t i = 0; i < count; ++i)
            ui_.ComboPort->addItem(u"COM%1"_s.arg(ports[static_cast<std::size_t>(i)]),
                                   ports[static_cast<std::size_t>(i)]);
        // This is a place in the list, not a port number: with COM3 and COM7 listed in that order,
        // 1 selects COM7 and 2 falls back to COM3.
        const int stored = settings::ReadPosition(kKeyComPort);
        ui_.ComboPort->setCurrentIndex(stored < ui_.ComboPort->count() ? stored : 0);
    } else {
        ShowMessage(tr("未发现串口!"), QMessageBox::Information, tr("警告"));
    }
}

void frmMain::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

void frmMain::Form_Unload() {
    // oComm is null both before Form_Load and after a first unload, so either case must return
    // before it is used. loaded_ stays true, so a later Show does not load again.
    if (unloaded_ || !loaded_)
        return;
    unloaded_ = true;
    oComm->CloseComm();
    ReleaseDetector();
    // The engine was built on *oComm and must be gone before oComm is destroyed.
    engine_.reset();
    oComm.reset();
}

void frmMain::SetButtonState() {
    // With no oComm the port counts as closed, so this can be called at any stage.
    const bool open = oComm && oComm->PortOpen();
    ui_.ComboPort->setEnabled(!open);
    ui_.cmdOpenPort->setEnabled(!open);
    ui_.cmdClosePort->setEnabled(open);
}

void frmMain::cmdOpenPort_Click() {
    if (ui_.ComboPort->currentIndex() < 0 || ui_.ComboPort->currentText().isEmpty())
        return;
    // Port and baud rate are taken from the item data, stop bit and parity as positions in their
    // lists.
    const int port = ui_.ComboPort->currentData().toInt();
    const int baud = ui_.Combt->currentData().toInt();
    oComm->OpenComm(port, baud, ui_.StopBit->currentIndex(), ui_.Parity->currentIndex());
    // Asks oComm for the actual state: when the port did not open, the port list and the open
    // button stay enabled for another try.
    SetButtonState();
    // Saved as list positions, the form in which FillPortList and Form_Load read them at the next
    // start.
    settings::SavePosition(kKeyComPort, ui_.ComboPort->currentIndex());
    settings::SavePosition(kKeyBaudrate, ui_.Combt->currentIndex());
    ui_.Command1->setEnabled(false);
}

void frmMain::cmdClosePort_Click() {
    oComm->CloseComm();
    SetButtonState();
    ui_.Command1->setEnabled(true);
}
