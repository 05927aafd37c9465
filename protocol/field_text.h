// Field texts as numbers: "." is the decimal separator whatever the locale, and every
// rounding is to the nearest integer with halves to even.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace protocol {

// A decimal number: optional sign, digits, optional "." and digits; spaces around it
// are allowed. Anything else (empty, letters, "1,5", "0x10", "1e3") gives no value.
std::optional<double> ParseFieldNumber(std::string_view text);

// The value rounded half to even, when it fits [lo, hi].
std::optional<std::int64_t> RoundedInRange(double value, std::int64_t lo, std::int64_t hi);

// A field text as a rounded 32-bit integer.
std::optional<std::int32_t> FieldInt32(std::string_view text);

// The address byte of every request: the station address text as a 32-bit integer,
// its low 8 bits.
std::optional<std::uint8_t> StationByte(std::string_view slaveAddressText);

} // namespace protocol
