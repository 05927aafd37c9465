// The real serial layer and cComm on one COM number, with a blocking exchange for tests.
#pragma once

#include "qt_serial_library.h"
#include "serial_port.h"
#include "tick_source.h"
#include "ui_timer.h"

#include <memory>

class LineClient {
public:
    LineClient();
    ~LineClient();

    int Open(int port = 1, int baud = 9600, int stopBit = 0, int parity = 0);
    void Close() { comm_->CloseComm(); }
    // Sends a complete frame and returns what arrived by the first OnComm (empty when
    // nothing came within `waitMs`).
    ByteArray Exchange(const ByteArray& frame, int waitMs = 3000);
    // Completes a command text into a frame, then exchanges it.
    ByteArray Request(const char* commandText, int waitMs = 3000);
    // Waits for the next OnComm without sending.
    ByteArray Listen(int waitMs);
    int onCommCount() const { return onComm_; }
    cComm& comm() { return *comm_; }

private:
    SteadyTickSource clock_;
    UiTimer timer_;
    std::unique_ptr<QtSerialLibrary> lib_;
    std::unique_ptr<cComm> comm_;
    int onComm_ = 0;
};

// Spins the event loop until pred() holds or `ms` pass.
template <typename Pred> bool WaitUntil(Pred pred, int ms);
// Runs the event loop for `ms`, doing nothing of its own.
void Idle(int ms);

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

template <typename Pred> bool WaitUntil(Pred pred, int ms) {
    QDeadlineTimer deadline(ms);
    // Sleeps in the event loop between checks instead of spinning, so the waiting test
    // costs no CPU of its own.
    QTimer wake;
    wake.start(5);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}
