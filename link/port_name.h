// What --port names: a serial device or a Modbus TCP gateway.
#pragma once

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

// The device path of entry n of the window's port table, empty when it has none.
// Supplied by the program: on Linux the window's own port table code.
std::string PortTableEntry(int n);
// Every entry of the window's port table, as COMn names with their device paths.
std::vector<std::pair<std::string, std::string>> PortTableEntries();

// tcp://HOST[:PORT] or tcp://[IPv6]:PORT; none, with `error`, when malformed.
std::optional<PortName> ParseGateway(const std::string& text, std::string& error);

// "COMn" is entry n of the window's port table. None, with `error`, for a COMn without
// a device or a malformed tcp:// address.
std::optional<PortName> ResolvePort(const std::string& text, std::string& error);

} // namespace cli
