// frmMain: the main window with its controls, its load and unload, and the port panel.
// What is said to the module lives in device/; this class lays out and wires.
#pragma once

#include "device_reads.h"
#include "device_writes.h"
#include "frame_codec.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SerialLibrary;
class TickSource;
class UiTimer;
class cComm;
class cAutoComm;
namespace device {
class RequestEngine;
class TrafficMonitor;
} // namespace device

class frmMain : public QWidget {
    Q_OBJECT
public:
    // Every message the window shows: text, icon, title (empty for none).
    using MessageSink =
        std::function<void(const QString& text, QMessageBox::Icon icon, const QString& title)>;

    frmMain(SerialLibrary& library, TickSource& clock, QWidget* parent = nullptr);
    ~frmMain() override;

    // Shows the window; the first time runs the load sequence to its end before it
    // becomes visible, centred on the screen.
    void Show();
    bool loaded() const { return loaded_; }

    void setMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }
    void ShowMessage(const QString& text, QMessageBox::Icon icon = QMessageBox::NoIcon,
                     const QString& title = QString());

    cComm* comm() const { return oComm.get(); }
    cAutoComm* autoDetector() const;

    bool AllowMonitor = false;

    // Controls, by their names.
    QLabel* Label5;
    QGroupBox* Frame1;
    QComboBox* ComboPort;
    QComboBox* Combt;
    QComboBox* StopBit;
    QComboBox* Parity;
    QPushButton* cmdClosePort;
    QPushButton* cmdOpenPort;
    QPushButton* Command1;
    QPushButton* Command61;
    QPushButton* Command59;
    QLabel* Label1;
    QComboBox* MODEL_X;
    QGroupBox* Frame15;
    QLineEdit* Slaveaddr;

    QGroupBox* Frame3;
    QCheckBox* temp_High;
    QLineEdit* CH1;
    QPushButton* Command8;
    QLineEdit* CH2;
    QPushButton* Command9;
    QPushButton* Command12;

    QGroupBox* Frame2;
    QPushButton* Command24;
    QPushButton* Command3;
    QLineEdit* just1;
    QPushButton* Command2;
    QPushButton* Command13;
    QLineEdit* just2;
    QPushButton* Command14;
    QPushButton* Command19;
    QPushButton* Command22;

    QGroupBox* Frame4;
    QPushButton* Command56;
    QPushButton* Command26;
    QLineEdit* Array_type_CH1;
    QPushButton* Command27;
    QPushButton* Command41;
    QLineEdit* Array_type_CH2;
    QPushButton* Command40;
    QPushButton* Command55;
    QPushButton* Command54;

    QGroupBox* Frame5;
    QPushButton* Command21;
    QLineEdit* fhGPRSaddr;
    QPushButton* Command20;

    QGroupBox* Frame7;
    QPushButton* Command6;
    QComboBox* bt;
    QPushButton* Command7;

    QGroupBox* Frame8;
    QLineEdit* RES0;
    QPushButton* Command70;
    QLineEdit* RES1;
    QPushButton* Command69;
    QPushButton* Command66;

    QGroupBox* Frame24;
    QPushButton* Command64;
    QComboBox* usart_stop;
    QPushButton* Command65;

    QGroupBox* Frame23;
    QPushButton* Command60;
    QComboBox* usart_PS;
    QPushButton* Command57;

    QGroupBox* Frame6;
    QLineEdit* NtcTemp;
    QPushButton* Command25;

    QGroupBox* Frame11;
    QLineEdit* random_ID;
    QPushButton* Command58;

    QGroupBox* Frame9;
    QPushButton* Command11;
    QComboBox* sensor_TYPE;
    QPushButton* Command10;

    QGroupBox* Frame10;
    QPushButton* Command16;
    QLineEdit* Update_speed;
    QPushButton* Command15;

    QPushButton* Command23;
    QPlainTextEdit* txtMonitor;

    UiTimer* Timer1;
    UiTimer* timerPCComm;

    // Request engine and traffic monitor.
    device::RequestEngine* engine() const { return engine_.get(); }
    void AppendMonitor(const QString& line);
    QString MonitorText() const;

    // Device operations.
    void ReadClick(device::ReadOp op);
    void WriteClick(device::WriteOp op);
    void MODEL_X_Click();
    void bt_Guard();

    // Port panel.
    void SetButtonState();
    void cmdOpenPort_Click();
    void cmdClosePort_Click();

    // Auto search over ports and baud rates.
    void Command1_Click();
    void oAC_StartDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate);
    void oAC_EndDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate, bool isOK);
    void oAC_RecvData(const ByteArray& outData, bool& isContinue);
    void oAC_AllOK();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void Form_Load();
    void Form_Unload();
    void FillPortList();
    void ConnectDeviceButtons();
    void ApplyUpdates(const std::vector<device::Update>& updates);
    device::DecodeContext CurrentContext() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void NewDetector();
    void ReleaseDetector();

    SerialLibrary& library_;
    TickSource& clock_;
    // Owned as a Qt child; released with deleteLater, since it may be released from
    // inside its own handlers.
    QPointer<cAutoComm> oAC;
    std::unique_ptr<cComm> oComm;
    std::unique_ptr<device::TrafficMonitor> monitor_;
    std::unique_ptr<device::RequestEngine> engine_;
    MessageSink messageSink_;
    bool loaded_ = false;
    bool unloaded_ = false;
};
