/*
 * Converts between command text, bytes and register values, and computes and tests the CRC that
 * ends a frame. CompleteFrame parses text with GetByteArrForHexString and appends what GetCRC
 * gives; CheckCRC runs the same GetCRC over a received frame, so both directions share one byte
 * order. Split serves both text parsers, which refuse the whole text at the first bad piece
 * instead of returning part of it.
 */
#include "codec/frame_codec.h"

#include <algorithm>
#include <charconv>

namespace {

// Strips the space character only; a tab stays and later fails as a non-hex character.
std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The pieces are views into s, which must outlive them. Neighbouring delimiters give an empty
// piece: "1,,2" yields three.
std::vector<std::string_view> Split(std::string_view s, std::string_view delimiter) {
    std::vector<std::string_view> pieces;
    // An empty delimiter is found at every position without moving start, so the loop below would
    // never end.
    if (delimiter.empty()) {
        pieces.push_back(s);
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(delimiter, start);
        if (at == std::string_view::npos) {
            pieces.push_back(s.substr(start));
            return pieces;
        }
        pieces.push_back(s.substr(start, at - start));
        start = at + delimiter.size();
    }
}

const char kUpperHex[] = "0123456789ABCDEF";

} // namespace

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<ByteArray> GetByteArrForHexString(std::string_view inHexString,
                                                std::string_view Delimiter) {
    const std::string_view text = TrimSpaces(inHexString);
    if (text.empty())
        return std::nullopt;
    ByteArray bytes;
    // A piece may have one digit or leading zeros: "1 003" gives 01 03. A double space between
    // bytes gives an empty piece and so no result.
    for (std::string_view piece : Split(text, Delimiter)) {
        if (piece.empty())
            return std::nullopt;
        unsigned value = 0;
        for (char c : piece) {
            const int digit = HexDigit(c);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
            // Tested after each digit, so value never exceeds 255 * 16 + 15 = 4095 and a long
            // piece cannot overflow it.
            if (value > 255)
                return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

void GetCRC(const ByteArray& Data, int Nums, std::uint8_t& crcL, std::uint8_t& crcH) {
    std::uint16_t reg = 0xFFFF;
    const std::size_t count =
        Nums <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(Nums), Data.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The CRC runs lowest bit first, hence the right shifts and the reflected polynomial. The
        // bytes 01 03 00 00 00 01 give crcL 84 and crcH 0A.
        reg ^= Data[i];
        for (int bit = 0; bit < 8; ++bit) {
            if (reg & 1u)
                reg = static_cast<std::uint16_t>((reg >> 1) ^ 0xA001u);
            else
                reg = static_cast<std::uint16_t>(reg >> 1);
        }
    }
    crcL = static_cast<std::uint8_t>(reg % 256);
    crcH = static_cast<std::uint8_t>(reg / 256);
}

bool CheckCRC(const ByteArray& Data, int Nums) {
    // The lower bound comes first, so a negative Nums is never cast to a huge size.
    if (Nums < 3 || static_cast<std::size_t>(Nums) > Data.size())
        return false;
    std::uint8_t lo = 0;
    std::uint8_t hi = 0;
    GetCRC(Data, Nums - 2, lo, hi);
    return lo == Data[static_cast<std::size_t>(Nums) - 2] &&
           hi == Data[static_cast<std::size_t>(Nums) - 1];
}

std::string GetHEXString(const ByteArray& bData) {
    std::string text;
    text.reserve(bData.size() * 3);
    for (std::size_t i = 0; i < bData.size(); ++i) {
        if (i != 0)
            text.push_back(' ');
        text.push_back(kUpperHex[bData[i] >> 4]);
        text.push_back(kUpperHex[bData[i] & 0x0F]);
    }
    return text;
}

void byte_to_Integer(float& Nums, std::uint8_t a, std::uint8_t B) {
    // Two's complement by hand: FF 38 is 65336, above 32767, so it becomes -200.
    std::int32_t t = a * 256 + B;
    if (t > 32767)
        t -= 65536;
    Nums = static_cast<float>(t);
}

std::optional<std::vector<std::int32_t>> initArr_Long(std::string_view sArr) {
    std::vector<std::int32_t> values;
    for (std::string_view piece : Split(sArr, ",")) {
        std::int32_t value = 0;
        const char* end = piece.data() + piece.size();
        const auto [ptr, ec] = std::from_chars(piece.data(), end, value);
        // from_chars skips no spaces and takes no plus sign, so "300, 600" is refused; ptr != end
        // catches trailing text such as "60x".
        if (piece.empty() || ec != std::errc() || ptr != end)
            return std::nullopt;
        values.push_back(value);
    }
    return values;
}

std::optional<ByteArray> CompleteFrame(std::string_view commandText) {
    std::optional<ByteArray> bytes = GetByteArrForHexString(commandText, " ");
    if (!bytes)
        return std::nullopt;
    const std::size_t n = bytes->size();
    // Resized before the CRC references are taken, as growing the vector could invalidate them.
    // GetCRC covers only the first n bytes, so the two new ones do not enter the sum.
    bytes->resize(n + 2);
    GetCRC(*bytes, static_cast<int>(n), (*bytes)[n], (*bytes)[n + 1]);
    return bytes;
}

std::string ByteText(std::int64_t x) {
    // The unsigned cast wraps negative values in a defined way: -1 gives "FF".
    const auto low = static_cast<std::uint8_t>(static_cast<std::uint64_t>(x) & 0xFFu);
    return {kUpperHex[low >> 4], kUpperHex[low & 0x0F]};
}
