// The serial library the port object talks through: eleven calls on numbered ports,
// each returning 0 on success unless said otherwise.
#pragma once

namespace sio {
// Parity bits of the ioctl mode word.
constexpr int P_NONE = 0;
constexpr int P_ODD = 8;
constexpr int P_EVEN = 24;
constexpr int P_MRK = 40;
constexpr int P_SPC = 56;
constexpr int PARITY_MASK = 0x38;
// Data bits, low two bits of the mode word: 0 five .. 3 eight.
constexpr int BIT_MASK = 0x03;
// Two stop bits.
constexpr int STOP_2 = 4;
// Flow-control mode bits.
constexpr int FLOW_HW = 3;
constexpr int FLOW_SW = 12;

// Failure results.
constexpr int SIO_BADPORT = -1; // no such port or not open
constexpr int SIO_BADPARM = -7; // argument out of range
constexpr int SIO_WRITEFAIL = -5;
constexpr int SIO_OPENFAIL = -2;
} // namespace sio

class SerialLibrary {
public:
    virtual ~SerialLibrary() = default;

    virtual int sio_open(int port) = 0;
    virtual int sio_close(int port) = 0;
    // baud: a code of BaudCodes; mode: parity | data bits | stop bits.
    virtual int sio_ioctl(int port, int baud, int mode) = 0;
    virtual int sio_flowctrl(int port, int mode) = 0;
    virtual int sio_DTR(int port, int mode) = 0;
    virtual int sio_RTS(int port, int mode) = 0;
    // Current rate in bits per second; negative on failure.
    virtual int sio_getbaud(int port) = 0;
    virtual int sio_SetWriteTimeouts(int port, int timeoutMs) = 0;
    virtual int sio_GetWriteTimeouts(int port, int& timeoutMs) = 0;
    // Number of bytes written; negative on failure.
    virtual int sio_write(int port, const char* buf, int len) = 0;
    // Number of bytes placed into buf (at most len); 0 or less means none.
    virtual int sio_read(int port, char* buf, int len) = 0;
};
