// Exclusive use of a serial port, seen alike by tm60ctl and the window: the UUCP-style
// lock file of Qt SerialPort (same folder, same name), flock and TIOCEXCL on the device.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class PortLock {
public:
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // Takes the lock file of `device` before it is opened; a lock whose process is gone is
    // taken over. None, with "SHOWN is busy: PROGRAM (pid N) has it open", when it is held.
    static std::unique_ptr<PortLock> Take(const std::string& device, const std::string& shown,
                                          std::string& error);

    // flock and TIOCEXCL on the open device; false, with `error`, when another holds it.
    bool Hold(int fd, std::string& error);

    // Who else has `device` open, as "PROGRAM (pid N)"; empty when nobody is found.
    static std::string Holder(const std::string& device);

private:
    PortLock() = default;
    std::vector<std::pair<std::string, int>> held_; // lock files and their descriptors
    std::string shown_;
    std::string device_;
};

// The device a path leads to through its symbolic links; the path itself when it leads
// nowhere.
std::string ResolvedDevice(const std::string& device);

// The lock file Qt SerialPort takes for `device`: LCK.. and the name without /dev/, its
// slashes as '_', in the first lock folder that is readable and writable.
std::string LockFilePath(const std::string& device);
