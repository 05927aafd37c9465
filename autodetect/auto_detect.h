// cAutoComm: the scan over serial ports and baud rates. It borrows the window's serial
// port object and response timer, probes every port and rate with one fixed frame and
// reports each attempt through its four signals.
#pragma once

#include "codec/frame_codec.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class cComm;
class UiTimer;

class cAutoComm : public QObject {
    Q_OBJECT
public:
    static constexpr std::int32_t kLastPort = 16;
    static constexpr int kStepIntervalMs = 10;
    static constexpr int kTakeInIntervalMs = 300;
    static constexpr int kMinAnswerTimeoutMs = 100;
    // OnComm comes only after more than 100 ms of silence, seen at a 50 ms poll, and
    // the last byte of an answer is itself read up to one poll late. The wait for an
    // answer covers that on top of the line-time budget, or the attempt would time out
    // while its answer is still being taken in.
    static constexpr int kBurstEndAllowanceMs = 250;

    enum State : std::int32_t { Idle = 0, NextAttempt = 1, WaitAnswer = 2, BurstEnded = 3 };

    explicit cAutoComm(QObject* parent = nullptr);
    ~cAutoComm() override;

    void InitComm(cComm& oFrmComm, UiTimer& oFrmTimer, const ByteArray& arrSendBuff);
    void StartAutoDetect();
    // Drops every subscription: nothing reaches the detector afterwards.
    void Release();

    std::int32_t ComPort() const { return ComPort_; }
    // The rate of the current attempt; 0 before the first one.
    std::int32_t Baudrate() const;
    std::int32_t DetectState() const { return DetectState_; }
    const std::vector<std::int32_t>& BaudList() const { return BaudList_; }

    // 4.5 times the frame's line time (10 bits a byte), rounded half to even, at least
    // 100 ms.
    static int AnswerTimeout(std::size_t frameBytes, std::int32_t baud);
    // What an attempt actually waits: the time-out plus the burst-end allowance.
    int AnswerWait(std::int32_t baud) const;

    // The codec, offered to the detector's users.
    static bool CheckCRC(const ByteArray& Data, int Nums) { return ::CheckCRC(Data, Nums); }
    static void GetCRC(const ByteArray& Data, int Nums, std::uint8_t& crcL, std::uint8_t& crcH) {
        ::GetCRC(Data, Nums, crcL, crcH);
    }
    static std::string GetHEXString(const ByteArray& bData) { return ::GetHEXString(bData); }
    static std::optional<ByteArray> GetByteArrForHexString(std::string_view inHexString) {
        return ::GetByteArrForHexString(inHexString);
    }

signals:
    // isContinue is false on entry; a handler sets it to go on with the next rate.
    void RecvData(const ByteArray& outData, bool& isContinue);
    void StartDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate);
    void EndDetect(std::int32_t CurCommPort, std::int32_t CurBaudrate, bool isOK);
    void AllOK();

private:
    void oTimer_Tick();
    void oComm_OnComm();
    void oComm_OnSend(const ByteArray& SendBytes);
    void NextAttemptStep();
    void AnswerTimedOut();
    void TakeInAnswer();
    void Rearm(int intervalMs);
    // Lets pending events run; false when the detector was released meanwhile.
    bool ProcessPendingEvents();

    std::int32_t DetectState_ = Idle;
    std::int32_t ComPort_ = 0;
    std::int32_t BaudIndex = -1;
    std::vector<std::int32_t> BaudList_;
    ByteArray ProbeFrame;
    ByteArray ReplyData;
    bool ContinueScan = false;
    QPointer<cComm> oComm;
    QPointer<UiTimer> oTimer;
    bool released_ = false;
};
