// termios2 lives in the kernel's headers, which clash with the C library's <termios.h>.
#include "serial/ports/line_rate.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <cstring>

extern "C" int ioctl(int fd, unsigned long request, ...);

// line_rate_classic.cpp, on the C library's termios.
bool SetClassicLineRate(int fd, int rate);

int LineRate(int fd) {
    termios2 tio{};
    return ioctl(fd, TCGETS2, &tio) == 0 ? static_cast<int>(tio.c_ospeed) : -1;
}

bool SetLineRate(int fd, int rate, std::string& error) {
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) != 0) {
        // Without termios2 (qemu-user, some old drivers) the rates of the C library's
        // table still work; the others cannot be set.
        const int why = errno;
        if (SetClassicLineRate(fd, rate))
            return true;
        error = std::string("the driver has no termios2: ") + std::strerror(why);
        return false;
    }
    if (tio.c_ospeed == static_cast<speed_t>(rate) && tio.c_ispeed == tio.c_ospeed)
        return true;
    // A rate with a constant of its own is set by it, as other programs (Wine) expect it.
    if (SetClassicLineRate(fd, rate))
        return true;
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_ispeed = static_cast<speed_t>(rate);
    tio.c_ospeed = static_cast<speed_t>(rate);
    if (ioctl(fd, TCSETS2, &tio) != 0) {
        error = std::string("the driver refuses it: ") + std::strerror(errno);
        return false;
    }
    termios2 back{};
    if (ioctl(fd, TCGETS2, &back) != 0 || back.c_ospeed != static_cast<speed_t>(rate)) {
        error = "the driver runs it at " + std::to_string(back.c_ospeed) + " baud instead";
        return false;
    }
    return true;
}
