/*
 * Reads numbers from field texts and narrows them step by step: text to double, double to a
 * rounded integer within limits, then to 32 bits or to the address byte. Each step passes an empty
 * optional on, so bad text gives no value at the end.
 */
#include "protocol/field_text.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace protocol {

std::optional<double> ParseFieldNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    // Digits count on both sides of the point, so "5." and ".5" pass while "." and "-" do not; a
    // leftover character, as in "1e3", leaves i short of the end.
    if (digits == 0 || i != text.size())
        return std::nullopt;
    // strtod reads "." in the "C" locale, which the tool never changes.
    const std::string copy(text);
    return std::strtod(copy.c_str(), nullptr);
}

std::optional<std::int64_t> RoundedInRange(double value, std::int64_t lo, std::int64_t hi) {
    // NaN would pass both range comparisons below.
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value); // the default rounding mode: halves to even
    // The limits apply after rounding: 2147483647.4 still fits 32 bits, 2147483647.5 rounds to
    // 2147483648 and does not.
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi))
        return std::nullopt;
    return static_cast<std::int64_t>(r);
}

std::optional<std::int32_t> FieldInt32(std::string_view text) {
    const auto v = ParseFieldNumber(text);
    if (!v)
        return std::nullopt;
    const auto r = RoundedInRange(*v, INT32_MIN, INT32_MAX);
    if (!r)
        return std::nullopt;
    return static_cast<std::int32_t>(*r);
}

std::optional<std::uint8_t> StationByte(std::string_view slaveAddressText) {
    const auto v = FieldInt32(slaveAddressText);
    if (!v)
        return std::nullopt;
    // Only the low byte stays: 257 gives 1, -1 gives 255.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(*v) & 0xFFu);
}

} // namespace protocol
