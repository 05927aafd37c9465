/*
 * Turns a length of time and a point in time into text through the C library's calendar functions.
 */
#include "cli/time_text.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace cli {

std::string Duration(double seconds) {
    // Rounded before it is split, so 59.6 s gives "01:00" and not "00:60"; a negative length
    // counts as 0.
    const long long s = seconds < 0 ? 0 : std::llround(seconds);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%02lld:%02lld", s / 60, s % 60);
    return buf;
}

std::string IsoTimestamp(std::chrono::system_clock::time_point t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    std::tm local{}, utc{};
#ifdef _WIN32
    localtime_s(&local, &secs);
    gmtime_s(&utc, &secs);
#else
    localtime_r(&secs, &local);
    gmtime_r(&secs, &utc);
#endif
    // The zone offset from the two broken-down times; %z is no offset on every system.
    utc.tm_isdst = local.tm_isdst;
    // mktime reads both as local time, so their difference is the offset: 09:55 local against
    // 08:55 UTC gives 3600 s, "+01:00".
    const long offset = static_cast<long>(std::difftime(std::mktime(&local), std::mktime(&utc)));
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // The sign is printed apart from the digits: -12600 s becomes 210 minutes and "-03:30".
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s.%03lld%c%02ld:%02ld", date, static_cast<long long>(ms),
                  offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return buf;
}

} // namespace cli
