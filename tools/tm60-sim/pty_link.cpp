#include "tools/tm60-sim/pty_link.h"

#include "serial/ports/line_rate.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Linux clears PARENB on a pseudo-terminal but keeps PARODD, and the input check (INPCK)
// that libmodbus sets with either parity. Qt SerialPort sets no INPCK, so its even
// parity leaves no mark: an even-parity module also answers a client without one.
bool ParityMatches(const termios& tio, char parity) {
    const bool odd = (tio.c_cflag & PARODD) != 0;
    const bool checked = (tio.c_cflag & PARENB) != 0 || (tio.c_iflag & INPCK) != 0;
    switch (parity) {
    case 'O':
        return odd;
    case 'E':
        return !odd;
    default:
        return !odd && !checked;
    }
}

} // namespace

PtyLink::~PtyLink() {
    if (!link_.empty()) {
        struct stat st {};
        if (::lstat(link_.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(link_.c_str());
    }
    for (int fd : {master_, slave_})
        if (fd >= 0)
            ::close(fd);
}

bool PtyLink::Open(const std::string& link, int baud, std::string& error) {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    slaveName_ = name;
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B9600);
    ::tcsetattr(slave_, TCSANOW, &tio);
    std::string unset; // a rate the driver cannot run stays 9600 until the client sets its own
    SetLineRate(slave_, baud, unset);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);

    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = link + " exists and is not a symlink";
        return false;
    }
    // Made under another name and renamed, so the link is never seen half made.
    const std::string tmp = link + ".tmp" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(name, tmp.c_str()) != 0 || ::rename(tmp.c_str(), link.c_str()) != 0) {
        error = "cannot create the link " + link + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    link_ = link;
    return true;
}

bool PtyLink::LineMatches(const LineSetting& line) const {
    // The master side reports the termios the client set on its side.
    termios tio{};
    if (::tcgetattr(master_, &tio) != 0)
        return true;
    const bool twoStop = (tio.c_cflag & CSTOPB) != 0;
    // Any rate, those without a constant (56000) too; without termios2 (under
    // qemu-user) the rates that have one.
    const int rate = LineRate(master_);
    const bool rateMatches = rate >= 0 ? rate == line.baud : ClassicLineRateIs(master_, line.baud);
    return rateMatches && twoStop == (line.stopBits == 2) && ParityMatches(tio, line.parity);
}

void PtyLink::WriteAll(const std::uint8_t* data, std::size_t n) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::size_t done = 0;
    while (done < n && std::chrono::steady_clock::now() < until) {
        const ssize_t w = ::write(master_, data + done, n - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 20);
        }
    }
}
