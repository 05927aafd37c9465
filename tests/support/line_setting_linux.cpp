// termios2 comes from the kernel's headers, which clash with the C library's <termios.h>.
#include "tests/support/line_emulator.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

// Declared by hand, so that no C library terminal header has to stand beside the kernel's.
extern "C" int ioctl(int fd, unsigned long request, ...);

LineEmulator::Setting ReadLineSetting(int fd) {
    termios2 tio{};
    LineEmulator::Setting s;
    // A descriptor that refuses the request yields the defaults, with baud 0, which charSeconds()
    // counts as 9600.
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return s;
    s.baud = static_cast<int>(tio.c_ospeed);
    s.speedCode = tio.c_cflag & CBAUD;
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        s.dataBits = 5;
        break;
    case CS6:
        s.dataBits = 6;
        break;
    case CS7:
        s.dataBits = 7;
        break;
    default:
        s.dataBits = 8;
    }
    // PARODD is tested first because odd parity can come with INPCK too; the other order would
    // report it as even.
    if (tio.c_cflag & PARODD)
        s.parity = 'O';
    else if ((tio.c_cflag & PARENB) || (tio.c_iflag & INPCK))
        s.parity = 'E';
    s.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    return s;
}

void WriteLineSetting(int fd, const LineEmulator::Setting& s) {
    termios2 tio{};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return;
    tio.c_cflag &= ~(CBAUD | CSIZE | PARENB | PARODD | CSTOPB);
    // With speedCode 0, BOTHER makes the kernel take the rate from the numeric speed fields set
    // below.
    tio.c_cflag |= (s.speedCode ? s.speedCode : BOTHER) | (s.dataBits == 7 ? CS7 : CS8) |
                   (s.parity != 'N' ? PARENB : 0) | (s.parity == 'O' ? PARODD : 0) |
                   (s.stopBits == 2 ? CSTOPB : 0);
    // INPCK follows the parity, so ReadLineSetting still finds even parity on a pty that drops
    // PARENB.
    tio.c_iflag &= ~INPCK;
    tio.c_iflag |= s.parity != 'N' ? INPCK : 0;
    tio.c_ispeed = tio.c_ospeed = static_cast<speed_t>(s.baud);
    ioctl(fd, TCSETS2, &tio);
}
