// serve's command line: the lines it polls (PORT[@BAUD[/8N1]]=ADDRESSES) and the address
// it listens on.
#pragma once

#include "options.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct ServeLine {
    std::string port; // as given: the `port` label
    Options o;        // the line's port, rate and framing; the rest as given globally
    std::vector<int> addresses;
};

// A --line; the rate and framing default to the global -b, --parity and --stop. None, with
// `error`, for a malformed one.
std::optional<ServeLine> ParseServeLine(const std::string& text, const Options& global,
                                        std::string& error);

// --listen as HOST:PORT (an IPv6 host in brackets); false, with `error`, otherwise.
bool CheckListenAddress(const std::string& text, std::string& error);

} // namespace cli
