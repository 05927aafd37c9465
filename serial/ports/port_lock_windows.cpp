// On Windows a COM port opens exclusively by itself: a held port fails the open with
// ERROR_ACCESS_DENIED, which the link reports as busy.
#include "serial/ports/port_lock.h"

std::unique_ptr<PortLock> PortLock::Take(const std::string& device, const std::string& shown,
                                         std::string&) {
    std::unique_ptr<PortLock> lock(new PortLock);
    lock->device_ = device;
    lock->shown_ = shown;
    return lock;
}

PortLock::~PortLock() = default;

bool PortLock::Hold(int, std::string&) {
    return true;
}

std::string PortLock::Holder(const std::string&) {
    return {};
}

std::string LockFilePath(const std::string&) {
    return {};
}

std::string ResolvedDevice(const std::string& device) {
    return device;
}
