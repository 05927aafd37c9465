#include "link/port_name.h"

#include <cctype>
#include <cstdlib>

namespace cli {

namespace {

// COMn, case-insensitive, n from 1.
int ComNumber(const std::string& s) {
    if (s.size() < 4 || std::toupper(static_cast<unsigned char>(s[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(s[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(s[2])) != 'M')
        return 0;
    for (std::size_t i = 3; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return 0;
    // COM0 gives 0 too, which ResolvePort takes, like COM1x, as no COM name, so the text becomes a
    // device path.
    return std::atoi(s.c_str() + 3);
}

} // namespace

std::optional<PortName> ResolvePort(const std::string& text, const PortNumbering& ports,
                                    std::string& error) {
    PortName p;
    p.shown = text;
    if (text.compare(0, 6, "tcp://") == 0)
        return ParseGateway(text, error);
    if (const int n = ComNumber(text)) {
        // The window's numbering, through the same code.
        const std::string path = ports.device ? ports.device(n) : std::string();
        // A numbering without a device function ends here too.
        if (path.empty()) {
#ifdef _WIN32
            error = text + " is no port: Windows numbers its COM ports from 1 to 256";
#else
            error = text +
                    " has no device: the port table (TM60_PORTS, or the system's serial "
                    "devices in name order) has no entry " +
                    std::to_string(n);
#endif
            return std::nullopt;
        }
        p.device = path;
#ifndef _WIN32
        // The device behind the number; on Windows that is COMn itself.
        p.shown = text + " (" + p.device + ")";
#endif
        return p;
    }
    p.device = text;
    return p;
}

} // namespace cli
