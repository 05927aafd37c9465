// Checks of option values that several commands share, with plain messages.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace cli {

// A whole number from lo to hi: "--count: 0 is not a positive whole number".
CLI::Validator WholeNumber(long long lo, long long hi);
// Seconds: finite, not nan, up to hi; `lo` itself allowed only when `withLo`.
CLI::Validator Seconds(double lo, double hi, bool withLo);
// The parity names of the protocol's table.
std::vector<std::string> ParityNames();

} // namespace cli
