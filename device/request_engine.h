// The request engine: owns the request whose reply is expected, sends its command text
// as a frame, waits for the line to fall quiet and the response timer to run out, then
// tests and decodes what arrived. It reports through signals; the scan suspends it.
#pragma once

#include "firmware_codes.h"
#include "frame_codec.h"
#include "reads.h"

#include <QLoggingCategory>
#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

class cComm;
class UiTimer;

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

namespace device {

enum class EngineMessage {
    PortNotOpen,    // "串口未打开!"
    SendFailed,     // "串口发送失败!"
    ResetSucceeded, // "复位成功"
};

class RequestEngine : public QObject {
    Q_OBJECT
public:
    RequestEngine(cComm& comm, UiTimer& timer1, QObject* parent = nullptr);

    // The code of the request whose reply is expected next; -1 while suspended.
    std::int32_t RequestCode() const { return requestCode_; }
    // The block the latest response took from the port.
    const ByteArray& RecvFrame() const { return recvFrame_; }

    // A request: its code becomes the one replies are decoded by, then its text goes
    // out. Ends a suspension. True when the frame went out.
    bool Send(int code, const std::string& commandText);
    // The frame of a command text, sent as it is. A text that does not parse sends
    // nothing.
    bool SendCommand(const std::string& commandText);

    // During a scan the detector has the port and Timer1: the engine takes nothing and
    // touches no timer until Resume or the next Send. The request code is -1 meanwhile
    // and stays so after Resume until the next Send: then OnComm starts nothing, a tick
    // only stops Timer1, and no bytes are taken.
    void Suspend();
    void Resume() { suspended_ = false; }
    bool suspended() const { return suspended_; }

    // What the decoders read besides the reply; the window keeps it current.
    void setDecodeContext(const protocol::DecodeContext& context) { context_ = context; }
    // The code the module echoes for a communication reset that succeeded.
    void setCommResetCode(std::uint16_t code) { commResetCode_ = code; }

    void oComm_OnComm();
    void Timer1_Tick();
    void ProcessResponse();

signals:
    void FrameSent(const ByteArray& frame);
    // A block with a correct CRC, after its decoding.
    void FrameReceived(const ByteArray& frame);
    void Decoded(const std::vector<protocol::Update>& updates);
    void Message(device::EngineMessage message);

private:
    void TakeResponse();

    cComm& comm_;
    UiTimer& timer1_;
    std::int32_t requestCode_ = 0;
    ByteArray recvFrame_;
    protocol::DecodeContext context_;
    std::uint16_t commResetCode_ = protocol::kDefaultCommResetCode;
    bool suspended_ = false;
    // A message box shown while a reply is handled runs a nested event loop, in which
    // the poll and Timer1 go on. A tick in there is held until the box has closed.
    bool handling_ = false;
    bool heldTick_ = false;
};

} // namespace device
