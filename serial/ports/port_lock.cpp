#include "serial/ports/port_lock.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Qt SerialPort's folders, in its order.
constexpr const char* kLockFolders[] = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                        "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                        "/var/lock/lockdev", "/run/lock"};

std::string FirstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The file name of the process's program, empty when it cannot be read.
std::string ExeName(long pid) {
    char target[4096];
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(exe.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return {};
    std::string name(target, static_cast<std::size_t>(n));
    const std::string deleted = " (deleted)";
    if (name.size() > deleted.size() &&
        name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
        name.resize(name.size() - deleted.size());
    return name.substr(name.rfind('/') + 1);
}

std::string ProgramOf(long pid) {
    const std::string exe = ExeName(pid);
    return exe.empty() ? FirstLine("/proc/" + std::to_string(pid) + "/comm") : exe;
}

std::string MachineName() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// What QLockFile writes: pid, program, host, machine id, boot id, a line each.
std::string LockContents() {
    std::string machineId = FirstLine("/etc/machine-id");
    if (machineId.empty())
        machineId = FirstLine("/var/lib/dbus/machine-id");
    return std::to_string(::getpid()) + "\n" + ProgramOf(::getpid()) + "\n" + MachineName() + "\n" +
           machineId + "\n" + FirstLine("/proc/sys/kernel/random/boot_id") + "\n";
}

struct LockInfo {
    long pid = 0;
    std::string program;
};

LockInfo ReadLock(const std::string& path) {
    std::ifstream in(path);
    LockInfo info;
    std::string pid;
    std::getline(in, pid);
    std::getline(in, info.program);
    char* end = nullptr;
    info.pid = std::strtol(pid.c_str(), &end, 10);
    if (end == pid.c_str() || *end != '\0')
        info.pid = 0;
    return info;
}

// As QLockFile judges it: the process lives and, when the lock names one, runs that program.
bool Alive(const LockInfo& info) {
    if (info.pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(info.pid), 0) != 0 && errno == ESRCH)
        return false;
    const std::string exe = ExeName(info.pid);
    return info.program.empty() || exe.empty() || exe == info.program;
}

std::string Busy(const std::string& shown, const std::string& holder) {
    return shown + " is busy: " + (holder.empty() ? "another program" : holder) + " has it open";
}

std::string HolderText(const LockInfo& info) {
    return (info.program.empty() ? std::string("a program") : info.program) + " (pid " +
           std::to_string(info.pid) + ")";
}

// Takes one lock file: its descriptor, -1 when there is none to take (no lock folder, a
// full disk), -2 with `error` when another holds it.
int TakeLockFile(const std::string& path, const std::string& shown, std::string& error) {
    if (path.empty())
        return -1; // no lock folder to write: the descriptor's locks still hold
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Held for our whole life: QLockFile removes an old lock only when it can flock it.
            ::flock(fd, LOCK_EX | LOCK_NB);
            const std::string text = LockContents();
            if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
                // A full disk or a file-size limit: no lock file, as without a lock folder.
                ::unlink(path.c_str());
                ::close(fd);
                return -1;
            }
            return fd;
        }
        if (errno != EEXIST) {
            error = "cannot create the lock file " + path + ": " + std::strerror(errno);
            return -2;
        }
        const LockInfo info = ReadLock(path);
        if (Alive(info)) {
            error = Busy(shown, HolderText(info));
            return -2;
        }
        // Stale: its process is gone. Taken over unless a live holder still flocks it.
        const int old = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (old >= 0 && ::flock(old, LOCK_EX | LOCK_NB) != 0) {
            ::close(old);
            error = Busy(shown, info.pid > 0 ? HolderText(info) : std::string());
            return -2;
        }
        ::unlink(path.c_str());
        if (old >= 0)
            ::close(old);
    }
    error = "cannot take the lock file " + path;
    return -2;
}

} // namespace

std::string LockFilePath(const std::string& device) {
    std::string name = device.compare(0, 5, "/dev/") == 0 ? device.substr(5) : device;
    for (char& c : name)
        if (c == '/')
            c = '_';
    name = "/LCK.." + name;
    for (const char* folder : kLockFolders) {
        if (::access(folder, R_OK) != 0)
            continue;
        std::string path = folder + name;
        if (::access(path.c_str(), F_OK) == 0 || ::access(folder, W_OK) == 0)
            return path;
    }
    return {};
}

std::unique_ptr<PortLock> PortLock::Take(const std::string& device, const std::string& shown,
                                         std::string& error) {
    std::unique_ptr<PortLock> lock(new PortLock);
    lock->shown_ = shown;
    lock->device_ = device;
    // Named after the device the path leads to, so that /dev/serial/by-id/... and
    // /dev/ttyUSB0 share one lock; the name given is locked too, as Qt SerialPort locks the
    // name it was given.
    std::vector<std::string> paths{LockFilePath(ResolvedDevice(device))};
    if (const std::string given = LockFilePath(device); given != paths.front())
        paths.push_back(given);
    for (const std::string& path : paths) {
        const int fd = TakeLockFile(path, shown, error);
        if (fd == -2)
            return nullptr; // the locks already taken go with `lock`
        if (fd >= 0)
            lock->held_.push_back({path, fd});
    }
    return lock;
}

PortLock::~PortLock() {
    for (const auto& [path, fd] : held_) {
        ::unlink(path.c_str());
        ::close(fd);
    }
}

std::string ResolvedDevice(const std::string& device) {
    char* real = ::realpath(device.c_str(), nullptr);
    if (!real)
        return device;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

bool PortLock::Hold(int fd, std::string& error) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        error = Busy(shown_, Holder(device_));
        return false;
    }
    ::ioctl(fd, TIOCEXCL);
    return true;
}

std::string PortLock::Holder(const std::string& device) {
    struct stat target {};
    if (::stat(device.c_str(), &target) != 0)
        return {};
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return {};
    std::string found;
    while (const dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (*end != '\0' || pid <= 0 || pid == ::getpid())
            continue;
        const std::string fdDir = "/proc/" + std::string(e->d_name) + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        if (!fds)
            continue;
        while (const dirent* f = ::readdir(fds)) {
            struct stat st {};
            if (f->d_name[0] != '.' && ::stat((fdDir + "/" + f->d_name).c_str(), &st) == 0 &&
                S_ISCHR(st.st_mode) && st.st_rdev == target.st_rdev) {
                found = ProgramOf(pid) + " (pid " + std::to_string(pid) + ")";
                break;
            }
        }
        ::closedir(fds);
        if (!found.empty())
            break;
    }
    ::closedir(proc);
    return found;
}
