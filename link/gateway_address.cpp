/*
 * Splits the text of a TCP gateway into host and port from the outside in: brackets are checked
 * first, then the port is cut off the end, then the brackets go. The prefix is removed by length
 * alone, so the caller passes only text that begins with it.
 */
#include "link/port_name.h"

#include <cstdlib>

namespace cli {

std::optional<PortName> ParseGateway(const std::string& text, std::string& error) {
    PortName p;
    p.shown = text;
    const std::string tcp = "tcp://";
    std::string rest = text.substr(tcp.size());
    // [IPv6]:PORT: the brackets keep the address's colons from the port's.
    bool bracketed = false;
    if (!rest.empty() && rest[0] == '[') {
        const auto close = rest.find(']');
        if (close == std::string::npos || (close + 1 < rest.size() && rest[close + 1] != ':')) {
            error = "bad gateway address in " + text + " (tcp://[IPv6]:PORT)";
            return std::nullopt;
        }
        bracketed = true;
    }
    const auto colon = rest.rfind(':');
    // gw:502 finds the same colon from both ends and has a port; fe80::1 finds 4 and 5 and stays
    // whole.
    const bool hasPort =
        colon != std::string::npos &&
        (bracketed ? colon > rest.find(']') : rest.find(':') == colon); // a bare IPv6 has no port
    if (hasPort) {
        const std::string port = rest.substr(colon + 1);
        char* end = nullptr;
        const long n = std::strtol(port.c_str(), &end, 10);
        // strtol has to stop at the terminator, so 502x is refused.
        if (port.empty() || *end != '\0' || n < 1 || n > 65535) {
            error = "bad gateway port in " + text + " (tcp://HOST[:PORT])";
            return std::nullopt;
        }
        p.tcpPort = static_cast<int>(n);
        rest.resize(colon);
    }
    if (bracketed)
        rest = rest.substr(1, rest.size() - 2);
    if (rest.empty()) {
        error = "no gateway host in " + text + " (tcp://HOST[:PORT])";
        return std::nullopt;
    }
    p.tcp = true;
    p.host = rest;
    return p;
}

} // namespace cli
