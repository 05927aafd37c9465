/*
 * Converts a 16-bit code between its 0x text and its value. The reader takes one to four hex
 * digits, the writer gives four, so "0x1f" comes back as "0x001F".
 */
#include "protocol/firmware_codes.h"

#include "codec/frame_codec.h"

#include <cstdio>

namespace protocol {

std::optional<std::uint16_t> ParseCodeWord(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(" \t");
    const std::string t = text.substr(first, last - first + 1);
    // At most four digits remain after the prefix, so value cannot pass 0xFFFF and the final cast
    // loses nothing.
    if (t.size() < 3 || t.size() > 6 || t[0] != '0' || (t[1] != 'x' && t[1] != 'X'))
        return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 2; i < t.size(); ++i) {
        const int digit = HexDigit(t[i]);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<std::uint16_t>(value);
}

std::string CodeWordText(std::uint16_t code) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(code));
    return buf;
}

} // namespace protocol
