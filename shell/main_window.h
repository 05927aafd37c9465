// frmMain: the main window with its controls, its load and unload, and the port panel.
// What is said to the module lives in protocol/ and device/; this class lays out and
// wires.
#pragma once

#include "codec/frame_codec.h"
#include "protocol/reads.h"
#include "protocol/writes.h"
#include "shell/main_window_ui.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class SerialLibrary;
class TickSource;
class TrafficMonitor;
class cComm;
class cAutoComm;
namespace device {
class RequestEngine;
enum class EngineMessage;
} // namespace device

class frmMain : public QWidget {
    Q_OBJECT
public:
    // Every message the window shows: text, icon, title (empty for none).
    using MessageSink =
        std::function<void(const QString& text, QMessageBox::Icon icon, const QString& title)>;

    frmMain(SerialLibrary& library, TickSource& clock, QWidget* parent = nullptr);
    ~frmMain() override;

    // The controls, by their names.
    frmMainUi& ui() { return ui_; }
    const frmMainUi& ui() const { return ui_; }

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

    // Request engine and traffic monitor.
    device::RequestEngine* engine() const { return engine_.get(); }
    void AppendMonitor(const QString& line);
    QString MonitorText() const;

    // Device operations.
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
    void ConnectEngine();
    void ReadClick(protocol::ReadId read);
    void WriteClick(protocol::WriteId write, protocol::WriteInput in);
    void ClearTargets(const std::vector<protocol::ValueId>& values);
    void ApplyReadings(const protocol::Decoded& decoded);
    void ShowEngineMessage(device::EngineMessage message);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void NewDetector();
    void ReleaseDetector();

    frmMainUi ui_{};
    SerialLibrary& library_;
    TickSource& clock_;
    // Owned as a Qt child; released with deleteLater, since it may be released from
    // inside its own handlers.
    QPointer<cAutoComm> oAC;
    std::unique_ptr<cComm> oComm;
    std::unique_ptr<TrafficMonitor> monitor_;
    std::unique_ptr<device::RequestEngine> engine_;
    // The module's restart and communication-reset codes, from the settings at load.
    protocol::FirmwareCodes codes_;
    MessageSink messageSink_;
    bool loaded_ = false;
    bool unloaded_ = false;
};
