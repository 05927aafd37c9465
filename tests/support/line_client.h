// The real serial layer and cComm on one COM number, with a blocking exchange for tests.
#pragma once

#include "serial/qt_serial_library.h"
#include "serial/serial_port.h"
#include "serial/tick_source.h"
#include "serial/ui_timer.h"
#include "tests/support/wait_until.h"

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

// Runs the event loop for `ms`, doing nothing of its own.
void Idle(int ms);
