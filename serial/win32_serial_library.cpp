#include "serial/win32_serial_library.h"

#include "serial/line_tables.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

HANDLE H(void* h) {
    return static_cast<HANDLE>(h);
}

// Errors that mean the device itself is gone, not that a call was refused.
bool DeviceGone(DWORD error) {
    switch (error) {
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_BROKEN_PIPE:
        return true;
    default:
        return false;
    }
}

// The port's line setting.
bool ReadLine(HANDLE h, DCB& dcb) {
    dcb.DCBlength = sizeof dcb;
    return GetCommState(h, &dcb) != 0;
}

// A port without modem-control lines (some virtual ones) refuses DTR and RTS with these;
// the line still carries data.
bool NoModemLines(DWORD error) {
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

} // namespace

Win32SerialLibrary::~Win32SerialLibrary() {
    for (auto& [port, p] : open_)
        CloseHandle(H(p.handle));
}

Win32SerialLibrary::OpenPort* Win32SerialLibrary::Find(int port) {
    const auto it = open_.find(port);
    return it == open_.end() ? nullptr : &it->second;
}

int Win32SerialLibrary::sio_open(int port) {
    if (port < 1 || port > kMaxPort)
        return sio::SIO_BADPORT;
    if (Find(port))
        return sio::SIO_OPENFAIL;
    const std::wstring name = L"\\\\.\\COM" + std::to_wstring(port);
    // No sharing: one program at a time on a port.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? sio::SIO_BADPORT
                                                                      : sio::SIO_OPENFAIL;
    }
    DCB dcb{};
    if (!ReadLine(h, dcb)) {
        // Not a communications device.
        CloseHandle(h);
        return sio::SIO_OPENFAIL;
    }
    // Raw bytes: no flow control, no character replacement, errors do not stop the port.
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    SetCommState(h, &dcb);
    SetupComm(h, 8192, 8192);
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    OpenPort& p = open_[port];
    p.handle = h;
    if (!ApplyTimeouts(p)) {
        CloseHandle(h);
        open_.erase(port);
        return sio::SIO_OPENFAIL;
    }
    return 0;
}

bool Win32SerialLibrary::ApplyTimeouts(OpenPort& p) {
    COMMTIMEOUTS t{};
    // Reads return at once with what is buffered.
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = 0;
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = static_cast<DWORD>(std::max(p.writeTimeoutMs, 1));
    return SetCommTimeouts(H(p.handle), &t) != 0;
}

int Win32SerialLibrary::sio_close(int port) {
    const auto it = open_.find(port);
    if (it == open_.end())
        return sio::SIO_BADPORT;
    CloseHandle(H(it->second.handle));
    open_.erase(it);
    return 0;
}

int Win32SerialLibrary::sio_ioctl(int port, int baud, int mode) {
    OpenPort* p = Find(port);
    if (!p)
        return sio::SIO_BADPORT;
    const int rate = line::CodeToBaud(baud);
    if (rate <= 0)
        return sio::SIO_BADPARM;
    // In the order of line::kModeParities.
    constexpr std::array<BYTE, 5> kParities{NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY,
                                            SPACEPARITY};
    const int parityIndex = line::ParityIndex(mode);
    if (parityIndex < 0)
        return sio::SIO_BADPARM;
    const BYTE parity = kParities[static_cast<std::size_t>(parityIndex)];
    DCB dcb{};
    if (!ReadLine(H(p->handle), dcb)) {
        p->lost = p->lost || DeviceGone(GetLastError());
        return sio::SIO_BADPARM;
    }
    dcb.BaudRate = static_cast<DWORD>(rate);
    dcb.ByteSize = static_cast<BYTE>(5 + (mode & sio::BIT_MASK));
    dcb.Parity = parity;
    dcb.fParity = parity != NOPARITY;
    dcb.StopBits = (mode & sio::STOP_2) ? TWOSTOPBITS : ONESTOPBIT;
    // What the port refuses is a failure, not silently another setting.
    return SetCommState(H(p->handle), &dcb) ? 0 : sio::SIO_BADPARM;
}

int Win32SerialLibrary::sio_flowctrl(int port, int mode) {
    OpenPort* p = Find(port);
    if (!p)
        return sio::SIO_BADPORT;
    DCB dcb{};
    if (!ReadLine(H(p->handle), dcb))
        return sio::SIO_BADPARM;
    const bool hw = (mode & sio::FLOW_HW) != 0;
    const bool sw = !hw && (mode & sio::FLOW_SW) != 0;
    dcb.fOutxCtsFlow = hw;
    dcb.fRtsControl = hw ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutX = sw;
    dcb.fInX = sw;
    return SetCommState(H(p->handle), &dcb) ? 0 : sio::SIO_BADPARM;
}

int Win32SerialLibrary::SetLine(OpenPort& p, unsigned function) {
    if (EscapeCommFunction(H(p.handle), function))
        return 0;
    const DWORD e = GetLastError();
    if (NoModemLines(e))
        return 0;
    if (DeviceGone(e))
        p.lost = true;
    return sio::SIO_BADPARM;
}

int Win32SerialLibrary::sio_DTR(int port, int mode) {
    OpenPort* p = Find(port);
    if (!p)
        return sio::SIO_BADPORT;
    return SetLine(*p, mode ? SETDTR : CLRDTR);
}

int Win32SerialLibrary::sio_RTS(int port, int mode) {
    OpenPort* p = Find(port);
    if (!p)
        return sio::SIO_BADPORT;
    return SetLine(*p, mode ? SETRTS : CLRRTS);
}

int Win32SerialLibrary::sio_getbaud(int port) {
    OpenPort* p = Find(port);
    if (!p)
        return sio::SIO_BADPORT;
    DCB dcb{};
    if (!ReadLine(H(p->handle), dcb))
        return sio::SIO_BADPARM;
    return static_cast<int>(dcb.BaudRate);
}

int Win32SerialLibrary::sio_SetWriteTimeouts(int port, int timeoutMs) {
    OpenPort* p = Find(port);
    if (!p)
        return sio::SIO_BADPORT;
    p->writeTimeoutMs = timeoutMs;
    return p->lost || ApplyTimeouts(*p) ? 0 : sio::SIO_BADPARM;
}

int Win32SerialLibrary::sio_GetWriteTimeouts(int port, int& timeoutMs) {
    OpenPort* p = Find(port);
    if (!p)
        return sio::SIO_BADPORT;
    timeoutMs = p->writeTimeoutMs;
    return 0;
}

int Win32SerialLibrary::sio_write(int port, const char* buf, int len) {
    OpenPort* p = Find(port);
    if (!p || len < 0)
        return sio::SIO_BADPORT;
    if (p->lost)
        return sio::SIO_WRITEFAIL;
    DWORD written = 0;
    if (!WriteFile(H(p->handle), buf, static_cast<DWORD>(len), &written, nullptr)) {
        if (DeviceGone(GetLastError()))
            p->lost = true;
        return sio::SIO_WRITEFAIL;
    }
    if (written < static_cast<DWORD>(len)) {
        // What did not go out within the time-out is dropped, not sent later.
        PurgeComm(H(p->handle), PURGE_TXCLEAR | PURGE_TXABORT);
    }
    return static_cast<int>(written);
}

int Win32SerialLibrary::sio_read(int port, char* buf, int len) {
    OpenPort* p = Find(port);
    if (!p || len <= 0)
        return sio::SIO_BADPORT;
    if (p->lost)
        return 0;
    // Also clears a line error (framing, parity, overrun), which would stop the port.
    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(H(p->handle), &errors, &stat)) {
        if (DeviceGone(GetLastError()))
            p->lost = true;
        return 0;
    }
    if (stat.cbInQue == 0)
        return 0;
    DWORD got = 0;
    const DWORD want = std::min<DWORD>(static_cast<DWORD>(len), stat.cbInQue);
    if (!ReadFile(H(p->handle), buf, want, &got, nullptr)) {
        if (DeviceGone(GetLastError()))
            p->lost = true;
        return 0;
    }
    return static_cast<int>(got);
}
