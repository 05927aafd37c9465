// tm60ctl's shared options: the line, the module, the output. They may come before or
// after the command; each command has its own options besides (cli/command_line.h).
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

    bool timeoutGiven = false; // --timeout given: scan otherwise takes each rate's own

    // The command line as given, for the program serve runs; the command's name.
    std::vector<std::string> arguments;
    std::string command;

    // serve's own: tm60ctl-serve parses the same command line, and serve/ reads them here.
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

// Parses argv for a program that runs one command itself (tm60ctl-serve): the shared
// options and the command's name. Returns -1 when the command should run, else the exit
// status (help printed: 0; bad usage, with the message on stderr: 2).
int ParseOptions(int argc, char** argv, Options& out);

} // namespace cli
