// The request engine: sends command texts as frames, waits for the line to fall quiet
// and the response timer to run out, then tests, decodes and logs what arrived.
#pragma once

#include "device_reads.h"
#include "frame_codec.h"

#include <QMessageBox>
#include <QObject>
#include <cstdint>
#include <functional>
#include <vector>

class cComm;
class UiTimer;

namespace device {

class TrafficMonitor;

class RequestEngine : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString& text, QMessageBox::Icon icon, const QString& title)>
            message;
        std::function<DecodeContext()> context;
        std::function<void(const std::vector<Update>&)> apply;
        std::function<bool()> allowMonitor;
    };

    RequestEngine(cComm& comm, UiTimer& timer1, TrafficMonitor& monitor, Hooks hooks,
                  QObject* parent = nullptr);

    std::int32_t RequestCode = 0;
    ByteArray RecvFrame;

    // True when the frame went out. A text that does not parse sends nothing.
    bool SendCommand(const std::string& commandText);
    void oComm_OnComm();
    void Timer1_Tick();
    void ProcessResponse();

private:
    void TakeResponse();

    cComm& comm_;
    UiTimer& timer1_;
    TrafficMonitor& monitor_;
    Hooks hooks_;
    // A message box shown while a reply is handled runs a nested event loop, in which
    // the poll and Timer1 go on. A tick in there is held until the box has closed.
    bool handling_ = false;
    bool heldTick_ = false;
};

} // namespace device
