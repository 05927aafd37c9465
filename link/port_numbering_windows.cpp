// COMn on Windows is the system's own COMn; numbers from 10 up need the \\.\ prefix to
// open, and the prefix does no harm below.
#include "link/port_name.h"

#include <windows.h>

namespace cli {

namespace {

std::string ComPath(int n) {
    return n >= 1 && n <= 256 ? "\\\\.\\COM" + std::to_string(n) : std::string();
}

// Every COM port that opens, as the window's own probe finds them: a number without a
// port fails at once. The list of the registry (and QueryDosDevice) misses ports that
// some drivers and Wine make; a port that another program holds is listed, so that scan
// says it is busy.
std::vector<std::pair<std::string, std::string>> OpeningPorts() {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int n = 1; n <= 256; ++n) {
        const std::string path = ComPath(n);
        const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
        const DWORD error = h == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
        if (h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
        if (h != INVALID_HANDLE_VALUE || error == ERROR_ACCESS_DENIED ||
            error == ERROR_SHARING_VIOLATION)
            entries.emplace_back("COM" + std::to_string(n), path);
    }
    return entries;
}

} // namespace

PortNumbering SystemPortNumbering() {
    return {ComPath, OpeningPorts};
}

} // namespace cli
