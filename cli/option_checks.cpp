/*
 * Checks option values as text: a check returns an empty string to accept the value, or the
 * message to show when it refuses it. The numeric checks carry their limits in the closure, so one
 * function serves options with different ranges. The parity names are read from the protocol's
 * table, so the list of choices follows that table.
 */
#include "cli/option_checks.h"

#include "protocol/register_table.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace cli {

namespace {

std::string Plain(double d) {
    std::ostringstream s;
    s << d;
    return s.str();
}

} // namespace

CLI::Validator WholeNumber(long long lo, long long hi) {
    return CLI::Validator(
        [lo, hi](std::string& s) {
            char* end = nullptr;
            errno = 0;
            // strtoll stops at the first character it can't use, so `end` must have moved and
            // reached the terminator: "" and "12x" both fail. Overflow shows in errno, which is
            // why it is cleared first.
            const long long n = std::strtoll(s.c_str(), &end, 10);
            if (end != s.c_str() && *end == '\0' && errno == 0 && n >= lo && n <= hi) {
                s = std::to_string(n); // CLI11 would read "010" as octal
                return std::string();
            }
            if (lo == 1 && hi == LLONG_MAX)
                return s + " is not a positive whole number";
            return s + " is not a whole number from " + std::to_string(lo) + " to " +
                   std::to_string(hi);
        },
        "N");
}

CLI::Validator Seconds(double lo, double hi, bool withLo) {
    return CLI::Validator(
        [lo, hi, withLo](std::string& s) {
            char* end = nullptr;
            const double d = std::strtod(s.c_str(), &end);
            // strtod also reads "inf" and "nan"; isfinite turns them away.
            if (end != s.c_str() && *end == '\0' && std::isfinite(d) &&
                (withLo ? d >= lo : d > lo) && d <= hi)
                return std::string();
            if (lo == 0 && !withLo)
                return s + " is not a positive number of seconds (up to " + Plain(hi) + ")";
            return s + " is not a number of seconds from " + Plain(lo) + " to " + Plain(hi);
        },
        "SECONDS");
}

std::vector<std::string> ParityNames() {
    std::vector<std::string> names;
    for (int code = 0; code < static_cast<int>(protocol::ParityCodes().size); ++code)
        names.push_back(protocol::ParityNameOf(code));
    return names;
}

} // namespace cli
