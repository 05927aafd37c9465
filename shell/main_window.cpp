#include "main_window.h"

#include "auto_detect.h"
#include "maker_info.h"
#include "request_engine.h"
#include "serial_port.h"
#include "settings_store.h"
#include "traffic_monitor.h"
#include "ui_timer.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace {

const QString kKeyComPort = QStringLiteral("ComPort");
const QString kKeyBaudrate = QStringLiteral("Baudrate");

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
    setWindowTitle(QString::fromUtf8("TM60 变送器 调试软件 ") +
                   QString::fromUtf8(maker::kWebAddress).toUpper());
    setWindowIcon(ProgramIcon());
    setFixedSize(664, 646);
    BuildControls();
    monitor_ = std::make_unique<device::TrafficMonitor>(txtMonitor);
    ConnectDeviceButtons();

    connect(cmdOpenPort, &QPushButton::clicked, this, &frmMain::cmdOpenPort_Click);
    connect(cmdClosePort, &QPushButton::clicked, this, &frmMain::cmdClosePort_Click);
    connect(Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
}

frmMain::~frmMain() {
    Form_Unload();
}

void frmMain::ShowMessage(const QString& text, QMessageBox::Icon icon, const QString& title) {
    if (messageSink_) {
        messageSink_(text, icon, title);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, isVisible() ? this : nullptr);
    box.exec();
}

void frmMain::Show() {
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    show();
    raise();
    activateWindow();
}

void frmMain::Form_Load() {
    AllowMonitor = true;
    NewDetector();
    oComm = std::make_unique<cComm>(library_, clock_);
    oComm->InitObject(timerPCComm);
    device::RequestEngine::Hooks hooks;
    hooks.message = [this](const QString& t, QMessageBox::Icon i, const QString& title) {
        ShowMessage(t, i, title);
    };
    hooks.context = [this] { return CurrentContext(); };
    hooks.apply = [this](const std::vector<device::Update>& u) { ApplyUpdates(u); };
    hooks.allowMonitor = [this] { return AllowMonitor; };
    engine_ = std::make_unique<device::RequestEngine>(*oComm, *Timer1, *monitor_, hooks);
    // The window's handlers subscribe first, so during a scan they run before the
    // detector's.
    connect(oComm.get(), &cComm::OnComm, engine_.get(), &device::RequestEngine::oComm_OnComm);
    connect(Timer1, &UiTimer::Tick, engine_.get(), &device::RequestEngine::Timer1_Tick);
    StopBit->setCurrentIndex(0);
    Parity->setCurrentIndex(0);
    SetButtonState();
    FillPortList();
    const int baud = settings::ReadPosition(kKeyBaudrate);
    Combt->setCurrentIndex(baud < Combt->count() ? baud : 0);
}

void frmMain::FillPortList() {
    std::vector<std::int32_t> ports;
    const std::int32_t count = oComm->GetComPortList(ports);
    if (count > 0) {
        ComboPort->clear();
        for (std::int32_t i = 0; i < count; ++i)
            ComboPort->addItem(QStringLiteral("COM%1").arg(ports[static_cast<std::size_t>(i)]));
        const int stored = settings::ReadPosition(kKeyComPort);
        ComboPort->setCurrentIndex(stored < ComboPort->count() ? stored : 0);
    } else {
        ShowMessage(QString::fromUtf8("未发现串口!"), QMessageBox::Information,
                    QString::fromUtf8("警告"));
    }
}

void frmMain::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

void frmMain::Form_Unload() {
    if (unloaded_ || !loaded_)
        return;
    unloaded_ = true;
    oComm->CloseComm();
    ReleaseDetector();
    engine_.reset();
    oComm.reset();
}

void frmMain::SetButtonState() {
    const bool open = oComm && oComm->PortOpen();
    ComboPort->setEnabled(!open);
    cmdOpenPort->setEnabled(!open);
    cmdClosePort->setEnabled(open);
}

void frmMain::cmdOpenPort_Click() {
    if (ComboPort->currentIndex() < 0 || ComboPort->currentText().isEmpty())
        return;
    const int port = ComboPort->currentText().mid(3).toInt();
    const int baud = Combt->currentText().toInt();
    oComm->OpenComm(port, baud, StopBit->currentIndex(), Parity->currentIndex());
    SetButtonState();
    settings::SavePosition(kKeyComPort, ComboPort->currentIndex());
    settings::SavePosition(kKeyBaudrate, Combt->currentIndex());
    Command1->setEnabled(false);
}

void frmMain::cmdClosePort_Click() {
    oComm->CloseComm();
    SetButtonState();
    Command1->setEnabled(true);
}
