// tm60ctl's command line: options may come before or after the command.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct Options {
    std::string port;
    int baud = 9600;
    std::string parity = "none";
    int stopBits = 1;
    int address = 1;
    std::string model; // N, D, H, P, K or empty
    int modelIndex = -1;
    bool fine = false;
    int timeoutMs = 500;
    int retries = 2;
    bool rs485 = false;
    std::string rts; // "", "up", "down"
    bool json = false;
    bool verbose = false;

    std::string command;
    std::vector<std::string> args; // value names, NAME=VALUE pairs or a file
    bool lineSettings = false;     // restore: also the address and line settings
};

// Parses argv. Returns -1 when the command should run, else the exit status (help
// printed: 0; bad usage, with the message on stderr: 2).
int ParseOptions(int argc, char** argv, Options& out);

} // namespace cli
