/*
 * Turns the event-driven cComm into blocking calls: OnComm raises a counter, and Listen waits
 * until it rises or the time is up. Request builds a frame for Exchange, which sends it and then
 * listens.
 */
#include "tests/support/line_client.h"

#include <QEventLoop>
#include <QTimer>

LineClient::LineClient()
    : lib_(std::make_unique<QtSerialLibrary>()), comm_(std::make_unique<cComm>(*lib_, clock_)) {
    comm_->InitObject(&timer_);
    QObject::connect(comm_.get(), &cComm::OnComm, [this] { ++onComm_; });
}

LineClient::~LineClient() {
    comm_.reset();
}

int LineClient::Open(int port, int baud, int stopBit, int parity) {
    return comm_->OpenComm(port, baud, stopBit, parity);
}

ByteArray LineClient::Listen(int waitMs) {
    // Only an OnComm after this point counts; one that fired earlier does not end the wait.
    const int before = onComm_;
    if (!WaitUntil([&] { return onComm_ > before; }, waitMs))
        return {};
    return comm_->GetData();
}

ByteArray LineClient::Exchange(const ByteArray& frame, int waitMs) {
    if (comm_->SendData(frame) != 0)
        return {};
    return Listen(waitMs);
}

ByteArray LineClient::Request(const char* commandText, int waitMs) {
    const auto frame = CompleteFrame(commandText);
    return frame ? Exchange(*frame, waitMs) : ByteArray{};
}

void Idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
