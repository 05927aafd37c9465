/*
 * Sends one request and interprets what comes back by that request's recipe. Arriving data
 * restarts the response timer, and the tick after a quiet stretch takes the gathered bytes as one
 * block, checks its CRC and reports the result through signals. The request stays pending after an
 * answer, so later blocks are read by the same recipe until Send replaces it or Suspend clears it.
 */
#include "device/request_engine.h"

#include "protocol/writes.h"
#include "serial/serial_port.h"
#include "serial/ui_timer.h"

Q_LOGGING_CATEGORY(lcEngine, "tm60.engine", QtWarningMsg)

namespace device {

RequestEngine::RequestEngine(cComm& comm, UiTimer& timer1, QObject* parent)
    : QObject(parent), comm_(comm), timer1_(timer1) {
    connect(&comm_, &cComm::OnComm, this, &RequestEngine::oComm_OnComm);
    connect(&timer1_, &UiTimer::Tick, this, &RequestEngine::Timer1_Tick);
}

bool RequestEngine::Send(const protocol::Request& request) {
    suspended_ = false;
    // Stored before sending and kept even when sending fails, so from here on replies are read by
    // the new recipe.
    pending_ = request;
    return SendFrame(protocol::RequestFrame(request));
}

bool RequestEngine::SendFrame(const ByteArray& frame) {
    if (!comm_.PortOpen()) {
        emit Message(EngineMessage::PortNotOpen);
        return false;
    }
    if (comm_.SendData(frame) != 0) {
        qCInfo(lcEngine) << "the frame did not go out in full";
        emit Message(EngineMessage::SendFailed);
        return false;
    }
    emit FrameSent(frame);
    return true;
}

void RequestEngine::Suspend() {
    suspended_ = true;
    pending_.reset();
}

void RequestEngine::oComm_OnComm() {
    if (Idle())
        return;
    // Stopping and starting again begins the full interval anew, so a reply that arrives in pieces
    // is not cut at the first one.
    timer1_.stop();
    timer1_.start();
}

void RequestEngine::Timer1_Tick() {
    if (suspended_)
        return;
    timer1_.stop();
    if (!pending_)
        return;
    if (handling_) {
        heldTick_ = true;
        return;
    }
    ProcessResponse();
}

void RequestEngine::ProcessResponse() {
    if (Idle() || handling_)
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
    // Everything gathered since the previous take is one block.
    const ByteArray recvFrame = comm_.GetData();
    // The CRC alone takes two bytes, so a shorter block cannot be tested. An empty block is normal
    // and is not logged.
    if (recvFrame.size() < 2) {
        if (!recvFrame.empty())
            qCInfo(lcEngine) << "dropped a stray byte";
        return;
    }
    if (!CheckCRC(recvFrame, static_cast<int>(recvFrame.size()))) {
        qCInfo(lcEngine) << "dropped" << recvFrame.size() << "bytes: wrong CRC"
                         << GetHEXString(recvFrame).c_str();
        return;
    }
    // A box shown below may run a nested loop in which a button replaces the request.
    const protocol::Request request = *pending_;
    switch (request.recipe.reply) {
    case protocol::Recipe::Echo:
        if (protocol::EchoMatches(request, recvFrame))
            emit Message(EngineMessage::ResetSucceeded);
        else
            qCInfo(lcEngine) << "not the echo of the communication reset";
        break;
    case protocol::Recipe::Values: {
        const protocol::Decoded d = protocol::Decode(request, recvFrame);
        if (d.refusal != protocol::Refusal::None)
            qCInfo(lcEngine) << "reply under request code" << request.recipe.code
                             << "not decoded:" << protocol::RefusalText(d.refusal);
        if (!d.readings.empty())
            emit Decoded(d);
        break;
    }
    case protocol::Recipe::Logged:
        break;
    }
    // Also reached by a block that was refused or was not the expected echo: a correct CRC is
    // enough for this signal.
    emit FrameReceived(recvFrame);
}

} // namespace device
