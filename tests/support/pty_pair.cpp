/*
 * Opens a pseudo-terminal pair in raw mode and moves bytes through its master end. The object
 * holds the slave open as well for its whole life, so a program that closes the slave path doesn't
 * hang up the line for the master.
 */
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        // With both at -1, ok() is false and the destructor closes nothing.
        master_ = slave_ = -1;
        return;
    }
    termios tio{};
    tcgetattr(slave_, &tio);
    // Without raw mode the terminal would echo written bytes back into Read and hold input until a
    // newline.
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
    slavePath_ = name;
}

PtyPair::~PtyPair() {
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
}

void PtyPair::Write(const std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

std::vector<unsigned char> PtyPair::Read(std::size_t count, std::chrono::milliseconds deadline) {
    std::vector<unsigned char> out;
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (out.size() < count) {
        // Each wait gets only the time left, so bytes that trickle in can't stretch the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        unsigned char buf[256];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        // A read takes up to 256 bytes, so the result may be longer than count.
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}
