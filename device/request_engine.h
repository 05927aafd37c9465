// The request engine: keeps the request whose answer is expected, with the recipe it was
// sent with, sends its frame, waits for the line to fall quiet and the response timer to
// run out, then tests and decodes what arrived by that recipe. It listens to the port
// object and the response timer itself and reports through signals; the scan suspends
// it.
#pragma once

#include "codec/frame_codec.h"
#include "protocol/firmware_codes.h"
#include "protocol/reads.h"
#include "protocol/request.h"

#include <QLoggingCategory>
#include <QObject>
#include <cstdint>
#include <optional>

class cComm;
class UiTimer;

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

namespace device {

enum class EngineMessage {
    PortNotOpen,    // "串口未打开!"
    SendFailed,     // "串口发送失败!"
    ResetSucceeded, // "复位成功"
};

// The request code while no request is pending: during a scan and after it, until the
// next request.
constexpr std::int32_t kScanCode = -1;

class RequestEngine : public QObject {
    Q_OBJECT
public:
    RequestEngine(cComm& comm, UiTimer& timer1, QObject* parent = nullptr);

    // The code of the request whose reply is expected next; kScanCode when none is.
    std::int32_t RequestCode() const { return pending_ ? pending_->recipe.code : kScanCode; }

    // A request: it becomes the one replies are decoded by, then its frame goes out.
    // Ends a suspension. True when the frame went out.
    bool Send(const protocol::Request& request);

    // During a scan the detector has the port and Timer1: the engine takes nothing and
    // touches no timer until Resume or the next Send. No request is pending meanwhile,
    // nor after Resume until the next Send: then OnComm starts nothing, a tick only stops
    // Timer1, and no bytes are taken.
    void Suspend();
    void Resume() { suspended_ = false; }
    bool suspended() const { return suspended_; }

    void oComm_OnComm();
    void Timer1_Tick();
    void ProcessResponse();

signals:
    void FrameSent(const ByteArray& frame);
    // A block with a correct CRC, after its decoding.
    void FrameReceived(const ByteArray& frame);
    void Decoded(const protocol::Decoded& decoded);
    void Message(device::EngineMessage message);

private:
    bool SendFrame(const ByteArray& frame);
    void TakeResponse();
    bool Idle() const { return suspended_ || !pending_; }

    cComm& comm_;
    UiTimer& timer1_;
    // Before the first button, a write's: nothing is decoded.
    std::optional<protocol::Request> pending_ = protocol::Request{};
    bool suspended_ = false;
    // A message box shown while a reply is handled runs a nested event loop, in which
    // the poll and Timer1 go on. A tick in there is held until the box has closed.
    bool handling_ = false;
    bool heldTick_ = false;
};

} // namespace device
