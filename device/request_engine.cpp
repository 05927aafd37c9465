#include "request_engine.h"

#include "serial_port.h"
#include "ui_timer.h"
#include "writes.h"

Q_LOGGING_CATEGORY(lcEngine, "tm60.engine", QtWarningMsg)

namespace device {

RequestEngine::RequestEngine(cComm& comm, UiTimer& timer1, QObject* parent)
    : QObject(parent), comm_(comm), timer1_(timer1) {}

bool RequestEngine::Send(int code, const std::string& commandText) {
    suspended_ = false;
    requestCode_ = code;
    return SendCommand(commandText);
}

bool RequestEngine::SendCommand(const std::string& commandText) {
    const std::optional<ByteArray> frame = CompleteFrame(commandText);
    if (!frame) {
        qCWarning(lcEngine) << "command text does not parse:" << commandText.c_str();
        return false;
    }
    if (!comm_.PortOpen()) {
        emit Message(EngineMessage::PortNotOpen);
        return false;
    }
    if (comm_.SendData(*frame) != 0) {
        qCInfo(lcEngine) << "the frame did not go out in full";
        emit Message(EngineMessage::SendFailed);
        return false;
    }
    emit FrameSent(*frame);
    return true;
}

void RequestEngine::Suspend() {
    suspended_ = true;
    requestCode_ = protocol::code::kScan;
}

void RequestEngine::oComm_OnComm() {
    if (suspended_ || requestCode_ == protocol::code::kScan)
        return;
    timer1_.stop();
    timer1_.start();
}

void RequestEngine::Timer1_Tick() {
    if (suspended_)
        return;
    timer1_.stop();
    if (requestCode_ == protocol::code::kScan)
        return;
    if (handling_) {
        heldTick_ = true;
        return;
    }
    ProcessResponse();
}

void RequestEngine::ProcessResponse() {
    if (suspended_ || handling_ || requestCode_ == protocol::code::kScan)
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
    recvFrame_ = comm_.GetData();
    if (recvFrame_.size() < 2) {
        if (!recvFrame_.empty())
            qCInfo(lcEngine) << "dropped a stray byte";
        return;
    }
    if (!CheckCRC(recvFrame_, static_cast<int>(recvFrame_.size()))) {
        qCInfo(lcEngine) << "dropped" << recvFrame_.size() << "bytes: wrong CRC"
                         << GetHEXString(recvFrame_).c_str();
        return;
    }
    if (requestCode_ == protocol::code::kCommReset) {
        if (protocol::CommResetEchoMatches(recvFrame_, commResetCode_))
            emit Message(EngineMessage::ResetSucceeded);
        else
            qCInfo(lcEngine) << "not the echo of the communication reset";
    } else {
        const protocol::Decoded d = protocol::Decode(requestCode_, recvFrame_, context_);
        if (d.refusal != protocol::Refusal::None && requestCode_ != protocol::code::kWrite)
            qCInfo(lcEngine) << "reply under request code" << requestCode_
                             << "not decoded:" << protocol::RefusalText(d.refusal);
        if (!d.updates.empty())
            emit Decoded(d.updates);
    }
    emit FrameReceived(recvFrame_);
}

} // namespace device
