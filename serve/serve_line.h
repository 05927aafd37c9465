// serve's command line: the lines it polls (PORT[@BAUD[/8N1]]=ADDRESSES) and the address
// it listens on.
#pragma once

#include "cli/options.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace serve {

using cli::Options;

// A module's name and free labels, from the config file only.
struct ServeModule {
    int address = 0;
    std::string name; // empty: none
    std::map<std::string, std::string> labels;
    std::map<std::string, double> limits; // "low", "high": degrees, from low_celsius, high_celsius
};

struct ServeLine {
    std::string port; // as given: the `port` label
    Options o; // the line's port, rate, framing, model, time-out and retries; the rest global
    std::vector<int> addresses;
    std::vector<ServeModule> modules; // one for each address; names and labels from a file
    double interval = 0;              // seconds; 0: --interval
    std::string values;               // comma-separated; empty: --values
};

// "8N1", "8E2", "8O1" into o's parity and stop bits; false for another form.
bool ParseFraming(const std::string& framing, Options& o);

// A --line; the rate and framing default to the global -b, --parity and --stop. None, with
// `error`, for a malformed one.
std::optional<ServeLine> ParseServeLine(const std::string& text, const Options& global,
                                        std::string& error);

// --listen as HOST:PORT (an IPv6 host in brackets); false, with `error`, otherwise.
bool CheckListenAddress(const std::string& text, std::string& error);

} // namespace serve

// The names tm60ctl knew them by.
namespace cli {
using serve::CheckListenAddress;
using serve::ParseFraming;
using serve::ParseServeLine;
using serve::ServeLine;
using serve::ServeModule;
} // namespace cli
