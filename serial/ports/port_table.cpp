#include "serial/ports/port_table.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// An 8250 driver registers its ttyS ports whether or not a UART answers there; those
// without one have the port type 0 (unknown) and cannot carry a byte.
bool PhantomUart(const fs::path& tty) {
    if (tty.filename().string().rfind("ttyS", 0) != 0)
        return false;
    std::ifstream type(tty / "type");
    int value = -1;
    return type >> value && value == 0;
}

} // namespace

PortTable PortTable::FromEnvironment() {
    if (const char* list = std::getenv("TM60_PORTS"))
        return FromList(list);
#ifdef _WIN32
    std::vector<std::string> names;
    for (int n = 1; n <= 256; ++n)
        names.push_back("COM" + std::to_string(n));
    return PortTable(std::move(names));
#else
    return FromSysfs("/sys/class/tty", "/dev");
#endif
}

PortTable PortTable::FromList(const std::string& list) {
    std::vector<std::string> entries;
    std::string::size_type start = 0;
    for (;;) {
        const auto comma = list.find(',', start);
        entries.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return PortTable(std::move(entries));
}

PortTable PortTable::FromSysfs(const std::string& classDir, const std::string& devDir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(classDir, ec)) {
        // Virtual terminals, the console and pseudo-terminals have no device behind them.
        std::error_code statError;
        if (!fs::exists(entry.path() / "device", statError) || PhantomUart(entry.path()))
            continue;
        std::string name = entry.path().filename().string();
        // sysfs spells a device in a subfolder of /dev with '!' for '/'.
        std::replace(name.begin(), name.end(), '!', '/');
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    for (std::string& name : names)
        name = (fs::path(devDir) / name).string();
    return PortTable(std::move(names));
}

std::string PortTable::DevicePath(int n) const {
    if (n < 1 || n > size())
        return {};
    return Trimmed(entries_[static_cast<std::size_t>(n - 1)]);
}

bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && IsDigit(a[ei]))
                ++ei;
            while (ej < b.size() && IsDigit(b[ej]))
                ++ej;
            // Leading zeros aside, a longer run is a larger number.
            std::size_t zi = i;
            std::size_t zj = j;
            while (zi + 1 < ei && a[zi] == '0')
                ++zi;
            while (zj + 1 < ej && b[zj] == '0')
                ++zj;
            if (ei - zi != ej - zj)
                return ei - zi < ej - zj;
            const int c = a.compare(zi, ei - zi, b, zj, ej - zj);
            if (c != 0)
                return c < 0;
            if (ei - i != ej - j)
                return ei - i < ej - j;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}
