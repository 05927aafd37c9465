// The serial library on the Win32 communications API. COMn is Windows' own COMn
// (\\.\COMn), opened for exclusive use.
#pragma once

#include "serial/serial_library.h"

#include <map>

class Win32SerialLibrary : public SerialLibrary {
public:
    Win32SerialLibrary() = default;
    ~Win32SerialLibrary() override;
    Win32SerialLibrary(const Win32SerialLibrary&) = delete;
    Win32SerialLibrary& operator=(const Win32SerialLibrary&) = delete;

    // Windows numbers its ports from 1 to 256.
    static constexpr int kMaxPort = 256;

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int baud, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int mode) override;
    int sio_RTS(int port, int mode) override;
    int sio_getbaud(int port) override;
    int sio_SetWriteTimeouts(int port, int timeoutMs) override;
    int sio_GetWriteTimeouts(int port, int& timeoutMs) override;
    int sio_write(int port, const char* buf, int len) override;
    int sio_read(int port, char* buf, int len) override;

private:
    struct OpenPort {
        void* handle = nullptr; // a HANDLE
        int writeTimeoutMs = 100;
        // The device went away (adapter pulled); the number stays taken until closed.
        bool lost = false;
    };
    OpenPort* Find(int port);
    bool ApplyTimeouts(OpenPort& p);
    int SetLine(OpenPort& p, unsigned function);

    std::map<int, OpenPort> open_;
};
