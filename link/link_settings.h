// What the link takes of the command line: the port, its line setting, the answer
// time-out and the monitor.
#pragma once

#include "link/port_name.h"

#include <string>

namespace cli {

struct LinkSettings {
    std::string port; // a device, COMn or tcp://HOST[:PORT]
    int baud = 9600;
    std::string parity = "none";
    int stopBits = 1;
    int timeoutMs = 500;
    int retries = 2;
    bool rs485 = false;
    std::string rts;                                 // "", "up", "down"
    bool verbose = false;                            // -v: every frame on stderr
    PortNumbering numbering = SystemPortNumbering(); // what COMn names
};

} // namespace cli
