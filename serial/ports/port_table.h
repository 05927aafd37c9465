// COMn is entry n of the port table, for the window and tm60ctl alike. When TM60_PORTS is
// set, the table is its comma-separated device paths, entry k being COMk (an empty entry
// leaves that number without a device). Otherwise it is the system's serial devices in
// natural name order: on Linux the ttys of sysfs with a device behind them, without the
// ttyS ports that have no UART; on Windows COM1 to COM256, the system's own numbers.
#pragma once

#include <string>
#include <vector>

class PortTable {
public:
    explicit PortTable(std::vector<std::string> entries) : entries_(std::move(entries)) {}

    // TM60_PORTS, or the system's devices when it is unset.
    static PortTable FromEnvironment();
    // The entries of a comma-separated list, as TM60_PORTS gives them.
    static PortTable FromList(const std::string& list);
    // The serial devices a sysfs class folder lists ("/sys/class/tty"), as paths under
    // `devDir` ("/dev"), in natural name order.
    static PortTable FromSysfs(const std::string& classDir, const std::string& devDir);

    const std::vector<std::string>& entries() const { return entries_; }
    int size() const { return static_cast<int>(entries_.size()); }
    // The device path of COMn, empty when the number has none.
    std::string DevicePath(int n) const;

private:
    std::vector<std::string> entries_;
};

// Name order with digit runs compared as numbers: ttyUSB2 before ttyUSB10.
bool NaturalLess(const std::string& a, const std::string& b);
