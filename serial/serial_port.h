// cComm: the one object through which the tool touches a serial port. Opens and
// configures a numbered port, writes frames, polls the port on a borrowed timer and
// raises OnComm once a received burst is followed by more than QuietGap ms of silence.
#pragma once

#include "codec/frame_codec.h"
#include "serial/serial_library.h"
#include "serial/tick_source.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <vector>

class UiTimer;

struct PortSettings {
    bool PortOpen = false;
    std::int32_t PortNo = 1;
    std::int16_t BaudCode = 12; // 9600
    std::int16_t ParityCode = 0;
    std::int16_t DataBitsCode = 3;
    std::int16_t StopBitsCode = 0;
    std::int16_t HwFlowCtrl = 0;
    std::int16_t SwFlowCtrl = 0;
    std::int16_t DtrState = 1;
    std::int16_t RtsState = 1;
};

class cComm : public QObject {
    Q_OBJECT
public:
    static constexpr int kReadChunkSize = 1024;
    static constexpr int kRecvBufferSize = 20480;
    static constexpr int kPollIntervalMs = 50;
    static constexpr int kPortProbeCount = 100;

    // OpenComm results.
    static constexpr int kOpened = 0;
    static constexpr int kOpenFailed = 1;
    static constexpr int kAlreadyOpen = 2;
    static constexpr int kNoBaudCode = 3;

    cComm(SerialLibrary& library, TickSource& clock, QObject* parent = nullptr);
    ~cComm() override;

    void InitObject(UiTimer* oFrmTimer);
    std::int32_t GetComPortList(std::vector<std::int32_t>& outComPortList);
    std::int32_t OpenComm(std::int32_t ComPort, std::int32_t Baudrate, std::int32_t StopBit,
                          std::int32_t Parity);
    void CloseComm();
    // 0 when every byte went out, 1 otherwise; OnSend follows only a complete write.
    int SendData(const ByteArray& arrData);
    ByteArray GetData();

    std::int32_t DataLen() const { return DataLen_; }
    bool PortOpen() const { return Settings.PortOpen; }
    const PortSettings& settings() const { return Settings; }

signals:
    void OnComm();
    void OnSend(const ByteArray& SendBytes);

private:
    bool ConfigurePort();
    void PollTick();
    int BaudOrZero();

    SerialLibrary& lib_;
    TickSource& clock_;
    QPointer<UiTimer> oTimer;

    std::vector<char> ReadChunk;
    std::uint32_t LastRecvTick = 0;
    bool RecvIdle_ = true;
    std::int32_t QuietGap_ = 100;
    ByteArray RecvBuffer;
    std::int32_t DataLen_ = 0;
    PortSettings Settings;
};
