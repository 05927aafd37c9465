// termios2 comes from the kernel's headers, which clash with the C library's <termios.h>.
#include "tools/tm60-sim/pty_link.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

int ClientRate(int fd) {
    termios2 tio{};
    return ioctl(fd, TCGETS2, &tio) == 0 ? static_cast<int>(tio.c_ospeed) : -1;
}
