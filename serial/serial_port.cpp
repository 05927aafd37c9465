#include "serial/serial_port.h"

#include "serial/line_tables.h"
#include "serial/ui_timer.h"

#include <cmath>

namespace {
// Time-outs used when the library reports no usable rate: what every real rate gives.
constexpr int kFallbackConfigTimeoutMs = 100;
constexpr int kFallbackSendTimeoutMs = 512;
} // namespace

cComm::cComm(SerialLibrary& library, TickSource& clock, QObject* parent)
    : QObject(parent), lib_(library), clock_(clock) {
    QuietGap_ = 100;
    ReadChunk.assign(kReadChunkSize, 0);
    RecvBuffer.assign(kRecvBufferSize, 0);
    Settings = PortSettings{};
    RecvIdle_ = true;
    DataLen_ = 0;
}

cComm::~cComm() {
    if (oTimer)
        oTimer->stop();
    CloseComm();
}

void cComm::InitObject(UiTimer* oFrmTimer) {
    if (oTimer)
        disconnect(oTimer, nullptr, this, nullptr);
    oFrmTimer->stop();
    oFrmTimer->setInterval(kPollIntervalMs);
    oTimer = oFrmTimer;
    connect(oFrmTimer, &UiTimer::Tick, this, &cComm::PollTick);
}

std::int32_t cComm::GetComPortList(std::vector<std::int32_t>& outComPortList) {
    outComPortList.assign(kPortProbeCount, 0);
    std::int32_t count = 0;
    for (int port = 1; port <= kPortProbeCount; ++port) {
        if (lib_.sio_open(port) == 0) {
            outComPortList[static_cast<std::size_t>(count)] = port;
            ++count;
        }
        lib_.sio_close(port);
    }
    return count;
}

std::int32_t cComm::OpenComm(std::int32_t ComPort, std::int32_t Baudrate, std::int32_t StopBit,
                             std::int32_t Parity) {
    if (Settings.PortOpen)
        return kAlreadyOpen;
    Settings.PortNo = ComPort;
    Settings.BaudCode = static_cast<std::int16_t>(line::BaudToCode(Baudrate));
    Settings.DataBitsCode = line::kDataBits8;
    if (StopBit >= 0 && StopBit < static_cast<std::int32_t>(line::kStopBits.size()))
        Settings.StopBitsCode = static_cast<std::int16_t>(line::kStopBits[StopBit]);
    if (Parity >= 0 && Parity < static_cast<std::int32_t>(line::kParityBits.size()))
        Settings.ParityCode = static_cast<std::int16_t>(line::kParityBits[Parity]);
    if (Settings.BaudCode == -1)
        return kNoBaudCode;
    if (oTimer)
        oTimer->stop();
    if (lib_.sio_open(Settings.PortNo) != 0) {
        lib_.sio_close(Settings.PortNo);
        return kOpenFailed;
    }
    if (!ConfigurePort()) {
        lib_.sio_close(Settings.PortNo);
        return kOpenFailed;
    }
    Settings.PortOpen = true;
    if (oTimer)
        oTimer->start();
    return kOpened;
}

int cComm::BaudOrZero() {
    const int b = lib_.sio_getbaud(Settings.PortNo);
    return b > 0 ? b : 0;
}

bool cComm::ConfigurePort() {
    const int mode = Settings.ParityCode | Settings.DataBitsCode | Settings.StopBitsCode;
    if (lib_.sio_ioctl(Settings.PortNo, Settings.BaudCode, mode) != 0)
        return false;
    const int flow = (Settings.HwFlowCtrl == 1 ? sio::FLOW_HW : 0) |
                     (Settings.SwFlowCtrl == 1 ? sio::FLOW_SW : 0);
    if (lib_.sio_flowctrl(Settings.PortNo, flow) != 0)
        return false;
    if (lib_.sio_DTR(Settings.PortNo, Settings.DtrState) != 0)
        return false;
    if (Settings.HwFlowCtrl == 0 && lib_.sio_RTS(Settings.PortNo, Settings.RtsState) != 0)
        return false;
    int t = kFallbackConfigTimeoutMs;
    if (const int b = BaudOrZero(); b > 0) {
        t = static_cast<int>(std::nearbyint(1000.0 / b));
        if (t < 1)
            t = 1;
        t *= 3;
        if (t < 100)
            t = 100;
    }
    lib_.sio_SetWriteTimeouts(Settings.PortNo, t);
    return true;
}

void cComm::CloseComm() {
    lib_.sio_close(Settings.PortNo);
    Settings.PortOpen = false;
}

int cComm::SendData(const ByteArray& arrData) {
    int saved = 0;
    lib_.sio_GetWriteTimeouts(Settings.PortNo, saved);
    int T = kFallbackSendTimeoutMs;
    if (const int b = BaudOrZero(); b > 0) {
        double x = 1000.0 / b;
        if (x < 1)
            x = 1;
        x = x * 256 * 2;
        T = static_cast<int>(std::nearbyint(x));
    }
    lib_.sio_SetWriteTimeouts(Settings.PortNo, T);
    const int len = static_cast<int>(arrData.size());
    const int written =
        lib_.sio_write(Settings.PortNo, reinterpret_cast<const char*>(arrData.data()), len);
    lib_.sio_SetWriteTimeouts(Settings.PortNo, saved);
    if (len == 0 || written != len)
        return 1;
    emit OnSend(arrData);
    return 0;
}

ByteArray cComm::GetData() {
    std::int32_t n = DataLen_ - 1;
    if (n < 0)
        n = 0;
    ByteArray result(RecvBuffer.begin(), RecvBuffer.begin() + n + 1);
    DataLen_ = 0;
    return result;
}

void cComm::PollTick() {
    const int n = lib_.sio_read(Settings.PortNo, ReadChunk.data(), kReadChunkSize);
    if (n > 0) {
        const int count = std::min(n, kReadChunkSize);
        // Bytes beyond the buffer's end are dropped; the block then fails its CRC.
        const int room = kRecvBufferSize - DataLen_;
        const int kept = std::min(count, room);
        const auto at = static_cast<std::size_t>(DataLen_);
        for (std::size_t i = 0; i < static_cast<std::size_t>(kept); ++i)
            RecvBuffer[at + i] = static_cast<std::uint8_t>(ReadChunk[i]);
        DataLen_ += kept;
        RecvIdle_ = false;
        LastRecvTick = clock_.GetTickCount();
    }
    // Unsigned difference: correct across the 32-bit wrap of the tick counter.
    const std::uint32_t elapsed = clock_.GetTickCount() - LastRecvTick;
    if (!RecvIdle_ && elapsed > static_cast<std::uint32_t>(QuietGap_)) {
        RecvIdle_ = true;
        emit OnComm();
    }
}
