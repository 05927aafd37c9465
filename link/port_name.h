// What --port names: a serial device or a Modbus TCP gateway.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

struct PortName {
    bool tcp = false;
    std::string device; // serial: the device path
    std::string host;   // tcp
    int tcpPort = 502;
    std::string shown; // as messages name it
};

// The window's numbering of serial ports, as a program passes it in.
struct PortNumbering {
    // The device path of COMn, empty when the number has none.
    std::function<std::string(int)> device;
    // Every COMn that has a device, with its device path.
    std::function<std::vector<std::pair<std::string, std::string>>()> all;
};

// The system's: on Linux the window's own port table (TM60_PORTS included), on Windows
// the system's own COMn.
PortNumbering SystemPortNumbering();

// tcp://HOST[:PORT] or tcp://[IPv6]:PORT; none, with `error`, when malformed.
std::optional<PortName> ParseGateway(const std::string& text, std::string& error);

// "COMn" is entry n of `ports`. None, with `error`, for a COMn without a device or a
// malformed tcp:// address.
std::optional<PortName> ResolvePort(const std::string& text, const PortNumbering& ports,
                                    std::string& error);

} // namespace cli
