// tm60ctl's command line: options may come before or after the command.
#pragma once

#include "link/link_settings.h"

#include <string>
#include <vector>

namespace cli {

// The port, line setting, time-out, retries, RS-485, RTS and -v are the link's.
struct Options : LinkSettings {
    int address = 1;
    std::string model; // N, D, H, P, K or empty
    int modelIndex = -1;
    bool fine = false;
    bool json = false;
    // The firmware's restart and communication-reset codes as given ("0x5AA5"); empty:
    // the window's settings, else the default.
    std::string restartCode;
    std::string resetCode;

    // The command line as given, for the program serve runs.
    std::vector<std::string> arguments;

    std::string command;
    std::string rawCommand;        // raw: "read" or "write"
    std::vector<std::string> args; // value names, NAME=VALUE pairs or a file
    bool lineSettings = false;     // restore: also the address and line settings
    double waitSeconds = 0;        // reset-comm: resend until echoed, this long
    bool force = false;            // backup: replace a file; write: an address in use

    // scan
    std::string ports; // comma-separated paths or COMn; empty: the port table
    std::string bauds; // comma-separated rates; empty: the module's, fastest first
    std::vector<std::string> scanParity; // empty: --parity
    std::string addresses = "0";         // "0", "1-247", "1,5,10-20"
    bool first = false;
    bool timeoutGiven = false;

    // watch
    double interval = 1.0; // seconds; 0: as fast as the line allows
    long long count = 0;   // 0: no limit
    double duration = 0;   // seconds; 0: no limit
    std::string csv;
    bool append = false;
    std::string watchAddresses; // empty: --address
    long long maxMissed = 0;    // 0: no limit

    // provision (with --count and --append)
    std::string pool; // --addresses: "10-99"
    std::string log;  // the traceability log, - for stdout
    bool bus = false; // modules join a live bus at address 1, not a jig
    bool restartAfterSetup = false;
    std::string station; // empty: the host's name

    // serve
    std::string listen = "127.0.0.1:9860";
    bool listenGiven = false;
    std::string serveConfig; // --config: serve's YAML file
    std::string webConfig;   // --web-config: TLS and basic auth, as Prometheus's exporters
    std::vector<std::string> serveLines; // PORT[@BAUD[/8N1]]=ADDRESSES
    std::string serveValues = "ch1,ch2,module-temp";
    bool serveValuesGiven = false;
    double serveInterval = 5.0; // seconds
};

// The model letter of a model index ("N" .. "K"), empty for none; and back (-1 for none,
// -2 for an unknown letter).
std::string ModelLetter(int modelIndex);
int ModelIndexOf(const std::string& letter);

// "1,5,10-20" as numbers, each in lo..hi; empty, with `error` naming `what`, when a
// piece is not.
std::vector<int> ParseNumberList(const std::string& text, std::string& error, int lo, int hi,
                                 const char* what);

// Parses argv. Returns -1 when the command should run, else the exit status (help
// printed: 0; bad usage, with the message on stderr: 2).
int ParseOptions(int argc, char** argv, Options& out);

} // namespace cli
