// Times as the long commands print them.
#pragma once

#include <chrono>
#include <string>

namespace cli {

// "01:05" for 65 s, "1:01:05" past an hour.
std::string Duration(double seconds);

// ISO 8601 local time with milliseconds and the zone offset:
// "2026-12-31T09:55:01.123+01:00".
std::string IsoTimestamp(std::chrono::system_clock::time_point t);

} // namespace cli
