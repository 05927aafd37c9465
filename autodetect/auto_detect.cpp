/*
 * Walks ports and rates as a state machine on one borrowed timer: a tick stops the timer and runs
 * the step for the current state, and a step that goes on sets the next state and rearms the
 * timer. An attempt opens the port, sends the probe and waits until either the time runs out or
 * the port's OnComm leads to taking in the reply. InitComm must come before StartAutoDetect.
 * Signal handlers may call Release in the middle of a step, so released_ is checked before the
 * port or timer is used again.
 */
#include "autodetect/auto_detect.h"

#include "serial/serial_port.h"
#include "serial/ui_timer.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcScan, "tm60.scan", QtWarningMsg)

namespace {
constexpr const char* kBaudListText = "300,600,1200,2400,4800,9600,19200,38400,56000,57600,115200";
constexpr int kBitsPerByte = 10;
constexpr double kTimeoutFactor = 4.5;
} // namespace

cAutoComm::cAutoComm(QObject* parent) : QObject(parent) {
    // If the text does not parse, the list stays empty: Baudrate() gives 0 and each step moves on
    // to the next port.
    BaudList_ = initArr_Long(kBaudListText).value_or(std::vector<std::int32_t>{});
}

cAutoComm::~cAutoComm() {
    Release();
}

std::int32_t cAutoComm::Baudrate() const {
    if (BaudIndex < 0 || BaudIndex >= static_cast<std::int32_t>(BaudList_.size()))
        return 0;
    return BaudList_[static_cast<std::size_t>(BaudIndex)];
}

int cAutoComm::AnswerTimeout(std::size_t frameBytes, std::int32_t baud) {
    if (baud <= 0)
        return kMinAnswerTimeoutMs;
    // Eight bytes at 300 baud give 1200 ms; at 9600 baud 37.5 rounds to 38 and the minimum of 100
    // applies.
    const double t =
        static_cast<double>(frameBytes) * kBitsPerByte / baud * kTimeoutFactor * 1000.0;
    const int ms = static_cast<int>(std::nearbyint(t));
    return ms < kMinAnswerTimeoutMs ? kMinAnswerTimeoutMs : ms;
}

int cAutoComm::AnswerWait(std::int32_t baud) const {
    return AnswerTimeout(ProbeFrame.size(), baud) + kBurstEndAllowanceMs;
}

void cAutoComm::InitComm(cComm& oFrmComm, UiTimer& oFrmTimer, const ByteArray& arrSendBuff) {
    // Drops the connections of an earlier call; with the same timer, a tick would otherwise run
    // its slot twice.
    Release();
    released_ = false;
    oFrmComm.CloseComm();
    oFrmTimer.stop();
    oFrmTimer.setInterval(kTakeInIntervalMs);
    oComm = &oFrmComm;
    oTimer = &oFrmTimer;
    // The window's engine is suspended meanwhile: what arrives is the detector's.
    connect(oTimer, &UiTimer::Tick, this, &cAutoComm::oTimer_Tick);
    connect(oComm, &cComm::OnComm, this, &cAutoComm::oComm_OnComm);
    connect(oComm, &cComm::OnSend, this, &cAutoComm::oComm_OnSend);
    ProbeFrame = arrSendBuff;
    DetectState_ = Idle;
    ComPort_ = 0;
    BaudIndex = -1;
}

void cAutoComm::StartAutoDetect() {
    DetectState_ = NextAttempt;
    ComPort_ = 0;
    BaudIndex = -1;
    if (oTimer && !released_)
        oTimer->start();
}

// Either object may already be deleted, which turns its QPointer null, so each is tested before
// disconnecting. The timer is not stopped and the port is not closed here.
void cAutoComm::Release() {
    released_ = true;
    DetectState_ = Idle;
    if (oTimer)
        disconnect(oTimer, nullptr, this, nullptr);
    if (oComm)
        disconnect(oComm, nullptr, this, nullptr);
    oTimer = nullptr;
    oComm = nullptr;
}

bool cAutoComm::ProcessPendingEvents() {
    // The window may close inside the event loop and release this detector, and with
    // it the port object and the timer.
    const QPointer<cAutoComm> self(this);
    QCoreApplication::processEvents();
    // self is tested first: once the detector is deleted, its members can no longer be read.
    return self && !released_ && oComm && oTimer;
}

void cAutoComm::Rearm(int intervalMs) {
    oTimer->setInterval(intervalMs);
    oTimer->start();
}

void cAutoComm::oTimer_Tick() {
    if (released_ || !oTimer || !oComm)
        return;
    // Makes each tick a single shot, so that the event loop run inside a step does not start
    // another step.
    oTimer->stop();
    switch (DetectState_) {
    case NextAttempt:
        NextAttemptStep();
        break;
    case WaitAnswer:
        AnswerTimedOut();
        break;
    case BurstEnded:
        TakeInAnswer();
        break;
    default:
        break;
    }
}

void cAutoComm::NextAttemptStep() {
    // Signed, so an empty list gives -1. A failed open sets BaudIndex to this value (10 for eleven
    // rates), which makes the next step leave the port and skip its other rates.
    const auto last = static_cast<std::int32_t>(BaudList_.size()) - 1;
    if (BaudIndex >= last || ComPort_ == 0) {
        BaudIndex = -1;
        ++ComPort_;
        if (ComPort_ > kLastPort) {
            DetectState_ = Idle;
            emit AllOK();
            return;
        }
    }
    ++BaudIndex;
    const std::int32_t baud = Baudrate();
    emit StartDetect(ComPort_, baud);
    if (released_)
        return;

    oComm->CloseComm();
    if (!ProcessPendingEvents())
        return;
    const std::int32_t opened = oComm->OpenComm(ComPort_, baud, 0, 0);
    qCInfo(lcScan) << "COM" << ComPort_ << baud << "baud: OpenComm gives" << opened;

    if (oComm->PortOpen()) {
        oComm->SendData(ProbeFrame);
        if (!ProcessPendingEvents())
            return;
        DetectState_ = WaitAnswer;
        Rearm(AnswerWait(baud));
        return;
    }

    emit EndDetect(ComPort_, baud, false);
    if (released_)
        return;
    // A rate without a line code says nothing about the port; any other failure
    // means the port is not there.
    if (opened != cComm::kNoBaudCode)
        BaudIndex = last;
    Rearm(kStepIntervalMs);
    DetectState_ = NextAttempt;
}

void cAutoComm::AnswerTimedOut() {
    qCInfo(lcScan) << "COM" << ComPort_ << Baudrate() << "baud: no answer";
    oComm->CloseComm();
    Rearm(kStepIntervalMs);
    DetectState_ = NextAttempt;
    // Emitted last: a handler may release the detector, and the Idle state set there must not be
    // overwritten.
    emit EndDetect(ComPort_, Baudrate(), false);
}

void cAutoComm::TakeInAnswer() {
    ReplyData = oComm->GetData();
    qCInfo(lcScan) << "COM" << ComPort_ << Baudrate() << "baud: answered"
                   << GetHEXString(ReplyData).c_str();
    ContinueScan = false;
    oComm->CloseComm();
    emit RecvData(ReplyData, ContinueScan);
    if (released_)
        return;
    emit EndDetect(ComPort_, Baudrate(), true);
    if (released_)
        return;
    if (ContinueScan) {
        Rearm(kStepIntervalMs);
        DetectState_ = NextAttempt;
    } else {
        DetectState_ = Idle;
        emit AllOK();
    }
}

void cAutoComm::oComm_OnComm() {
    if (released_ || !oTimer)
        return;
    // Cancels the answer time-out. Another OnComm within the 300 ms starts that interval afresh.
    oTimer->stop();
    Rearm(kTakeInIntervalMs);
    DetectState_ = BurstEnded;
}

void cAutoComm::oComm_OnSend(const ByteArray& SendBytes) {
    (void)SendBytes;
}
