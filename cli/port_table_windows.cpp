// COMn on Windows is the system's own COMn; numbers from 10 up need the \\.\ prefix to
// open, and the prefix does no harm below.
#include "port_name.h"

#include <windows.h>

namespace cli {

std::string PortTableEntry(int n) {
    return n >= 1 && n <= 256 ? "\\\\.\\COM" + std::to_string(n) : std::string();
}

std::vector<std::pair<std::string, std::string>> PortTableEntries() {
    std::vector<std::pair<std::string, std::string>> entries;
    char target[512];
    for (int n = 1; n <= 256; ++n) {
        const std::string name = "COM" + std::to_string(n);
        if (QueryDosDeviceA(name.c_str(), target, sizeof target) != 0)
            entries.emplace_back(name, PortTableEntry(n));
    }
    return entries;
}

} // namespace cli
