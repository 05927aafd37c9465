// Command-line and control-file options of the module simulator.
#pragma once

#include "protocol/firmware_codes.h"

#include <string>
#include <vector>

struct Faults {
    bool silent = false;
    bool badCrc = false;
    bool badEcho = false;     // only the echoes of writes with a corrupted CRC
    int exception = 0;        // Modbus exception code to answer with, 0 = none
    int splitMs = 0;          // reply in two bursts this far apart
    int lateMs = 0;           // every reply this long after its request
    bool noise = false;       // stray bytes some time after a reply
    int noiseDelayMs = 1000;  // that time
    bool noiseBefore = false; // stray bytes glued to the front of a reply
    bool noiseAfter = false;  // stray bytes glued to its end
    bool doubled = false;     // the reply twice in one burst
    bool babble = false;
    bool sentinel = false;
    bool ignoreWrites = false; // writes are echoed but not applied
    bool otherAnswers = false; // the next module on the line answers in place of the one asked
    // Control file only: the modules on the line now, by ID, as a jig or a bus has them.
    bool pluggedGiven = false;
    std::vector<int> plugged;
};

struct SimOptions {
    std::string link;
    char model = 'N';
    int address = 1;
    std::vector<int> moreAddresses; // further modules on the same line
    int baud = 9600;
    char parity = 'N';
    int stopBits = 1;
    double ch1 = 25.0;
    double ch2 = 25.3;
    int id = -1; // the module's ID, the next ones the further modules'; -1: random
    std::string control;
    std::string tcpHost; // empty: no Modbus TCP
    int tcpPort = 0;
    bool verbose = false;
    // The firmware's restart and communication-reset constants; others are refused.
    protocol::FirmwareCodes codes;
    Faults faults;
};

// Parses argv; on failure `error` says why. `help` is set for --help.
bool ParseOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error,
                  bool& help);

// Parses fault flags only, as a control file holds them (whitespace separated).
bool ParseFaults(const std::string& text, Faults& out, std::string& error);

// The help text.
std::string Usage();
