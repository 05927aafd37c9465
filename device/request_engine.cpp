#include "request_engine.h"

#include "device_writes.h"
#include "serial_port.h"
#include "traffic_monitor.h"
#include "ui_timer.h"

namespace device {

RequestEngine::RequestEngine(cComm& comm, UiTimer& timer1, TrafficMonitor& monitor, Hooks hooks,
                             QObject* parent)
    : QObject(parent), comm_(comm), timer1_(timer1), monitor_(monitor), hooks_(std::move(hooks)) {}

bool RequestEngine::SendCommand(const std::string& commandText) {
    const std::optional<ByteArray> frame = CompleteFrame(commandText);
    if (!frame)
        return false;
    if (!comm_.PortOpen()) {
        hooks_.message(QString::fromUtf8("串口未打开!"), QMessageBox::Information, QString());
        return false;
    }
    if (comm_.SendData(*frame) != 0) {
        hooks_.message(QString::fromUtf8("串口发送失败!"), QMessageBox::Information, QString());
        return false;
    }
    if (hooks_.allowMonitor())
        monitor_.AppendMonitor(QString::fromUtf8("发送: \r\n") +
                               QString::fromStdString(GetHEXString(*frame)));
    return true;
}

void RequestEngine::oComm_OnComm() {
    if (RequestCode == code::kScan)
        return;
    timer1_.stop();
    timer1_.start();
}

void RequestEngine::Timer1_Tick() {
    timer1_.stop();
    if (RequestCode == code::kScan)
        return;
    if (handling_) {
        heldTick_ = true;
        return;
    }
    ProcessResponse();
}

void RequestEngine::ProcessResponse() {
    if (RequestCode == code::kScan || handling_)
        return;
    handling_ = true;
    TakeResponse();
    handling_ = false;
    // What arrived while a box was open is taken as usual, one response time later.
    if (heldTick_) {
        heldTick_ = false;
        timer1_.stop();
        timer1_.start();
    }
}

void RequestEngine::TakeResponse() {
    RecvFrame = comm_.GetData();
    if (RecvFrame.size() < 2)
        return;
    if (!CheckCRC(RecvFrame, static_cast<int>(RecvFrame.size())))
        return;
    if (RequestCode == code::kCommReset) {
        if (CommResetEchoMatches(RecvFrame))
            hooks_.message(QString::fromUtf8("复位成功"), QMessageBox::NoIcon, QString());
    } else {
        hooks_.apply(DecodeReply(RequestCode, RecvFrame, hooks_.context()));
    }
    if (hooks_.allowMonitor())
        monitor_.AppendMonitor(QString::fromUtf8("接收: \r\n") +
                               QString::fromStdString(GetHEXString(RecvFrame)));
}

} // namespace device
