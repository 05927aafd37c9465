// The C library's termios, apart from line_rate_linux.cpp: its header clashes with the
// kernel's termios2.
#include "serial/ports/line_rate.h"

#include <termios.h>

namespace {
// B0 marks a rate without a constant here. In termios it means hang up, so callers must refuse it
// before setting anything.
speed_t SpeedCode(int rate) {
    switch (rate) {
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        return B0;
    }
}
} // namespace

bool SetClassicLineRate(int fd, int rate) {
    termios tio{};
    const speed_t code = SpeedCode(rate);
    if (code == B0 || tcgetattr(fd, &tio) != 0)
        return false;
    // Settings are written only when either direction differs.
    if (cfgetospeed(&tio) != code || cfgetispeed(&tio) != code) {
        cfsetspeed(&tio, code);
        if (tcsetattr(fd, TCSANOW, &tio) != 0)
            return false;
    }
    // tcsetattr reports success even if just some of the changes were made, so the rate is read
    // back.
    return ClassicLineRateIs(fd, rate);
}

bool ClassicLineRateIs(int fd, int rate) {
    termios tio{};
    const speed_t code = SpeedCode(rate);
    // Without the B0 test, a line at B0 would match any unlisted rate.
    return code != B0 && tcgetattr(fd, &tio) == 0 && cfgetospeed(&tio) == code &&
           cfgetispeed(&tio) == code;
}
