#include "tests/support/line_emulator.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

void Raw(int fd) {
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
}

bool Same(const LineEmulator::Setting& a, const LineEmulator::Setting& b) {
    return a.baud == b.baud && a.speedCode == b.speedCode && a.dataBits == b.dataBits &&
           a.parity == b.parity && a.stopBits == b.stopBits;
}

} // namespace

LineEmulator::LineEmulator(const std::string& simDevice, const std::string& toolLink) {
    char name[256] = {};
    if (::openpty(&toolMaster_, &toolSlave_, name, nullptr, nullptr) != 0) {
        toolMaster_ = toolSlave_ = -1;
        return;
    }
    Raw(toolSlave_);
    // Closed again: as on a real port, what arrives while no tool has it open is lost,
    // not kept for the next one. The master side still reads the tool's line setting.
    ::close(toolSlave_);
    toolSlave_ = -1;
    ::fcntl(toolMaster_, F_SETFL, ::fcntl(toolMaster_, F_GETFL) | O_NONBLOCK);
    sim_ = ::open(simDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (sim_ < 0)
        return;
    Raw(sim_);
    ::unlink(toolLink.c_str());
    if (::symlink(name, toolLink.c_str()) != 0) {
        ::close(sim_);
        sim_ = -1;
        return;
    }
    link_ = toolLink;
    CopySetting();
    thread_ = std::thread(&LineEmulator::Run, this);
}

LineEmulator::~LineEmulator() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (!link_.empty())
        ::unlink(link_.c_str());
    for (int fd : {sim_, toolSlave_, toolMaster_})
        if (fd >= 0)
            ::close(fd);
}

std::vector<LineEmulator::Byte> LineEmulator::Traffic() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return traffic_;
}

void LineEmulator::ClearTraffic() {
    std::lock_guard<std::mutex> lock(mutex_);
    traffic_.clear();
}

LineEmulator::Setting LineEmulator::setting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return setting_;
}

void LineEmulator::CopySetting() {
    const Setting now = ReadLineSetting(toolMaster_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (Same(now, setting_))
        return;
    setting_ = now;
    WriteLineSetting(sim_, now);
}

void LineEmulator::Pump(Direction& d, Clock::time_point now) {
    // Bytes read now are on the wire one after another, each a character time long.
    std::uint8_t buf[512];
    for (;;) {
        const ssize_t n = ::read(d.from, buf, sizeof buf);
        if (n <= 0)
            break;
        // Stamped when read, not when this round began: a byte the tool wrote during the
        // round would seem to have left it earlier than it did.
        const Clock::time_point read = Clock::now();
        if (d.toSim)
            CopySetting();
        const auto charTime = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(setting().charSeconds()));
        for (ssize_t i = 0; i < n; ++i) {
            d.free = std::max(d.free, now) + charTime;
            d.queue.emplace_back(d.free, buf[i]);
            if (d.toSim) {
                std::lock_guard<std::mutex> lock(mutex_);
                traffic_.push_back({read, buf[i], true});
            }
        }
    }
    std::size_t due = 0;
    while (due < d.queue.size() && d.queue[due].first <= now)
        ++due;
    for (std::size_t i = 0; i < due; ++i) {
        const std::uint8_t b = d.queue[i].second;
        // Stamped before the write: the tool may take the byte at once.
        const Clock::time_point at = Clock::now();
        if (::write(d.to, &b, 1) == 1 && !d.toSim) {
            std::lock_guard<std::mutex> lock(mutex_);
            traffic_.push_back({at, b, false});
        }
    }
    d.queue.erase(d.queue.begin(), d.queue.begin() + static_cast<std::ptrdiff_t>(due));
}

void LineEmulator::Run() {
    Direction toSim{toolMaster_, sim_, true, {}, {}};
    Direction toTool{sim_, toolMaster_, false, {}, {}};
    while (!stop_) {
        auto now = Clock::now();
        Pump(toSim, now);
        Pump(toTool, now);
        // Sleep until the next byte is due, or something arrives; at most 5 ms.
        Clock::time_point wake = now + std::chrono::milliseconds(5);
        for (const Direction* d : {&toSim, &toTool})
            if (!d->queue.empty())
                wake = std::min(wake, d->queue.front().first);
        pollfd fds[2] = {{toolMaster_, POLLIN, 0}, {sim_, POLLIN, 0}};
        const auto left = std::max(Clock::duration::zero(), wake - Clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        ::ppoll(fds, 2, &ts, nullptr);
        // No tool on its side, or the simulator gone: nothing to carry for a moment.
        if ((fds[0].revents | fds[1].revents) & POLLHUP)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
