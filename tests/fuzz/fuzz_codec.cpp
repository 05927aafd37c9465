// The codec on arbitrary input: hex text, CRC checks, hex output, comma lists and
// frame completion. Each result also has to hold what the codec promises, and every CRC
// has to agree with a second computation done here bit by bit.
#include "codec/frame_codec.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
void Require(bool condition) {
    if (!condition)
        std::abort();
}

// CRC-16/MODBUS a bit at a time: initial value 0xFFFF, reflected polynomial 0xA001.
std::uint16_t BitwiseCrc(const std::uint8_t* data, std::size_t n) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// The last two bytes are the CRC of the bytes before them, low byte first.
bool EndsInItsCrc(const ByteArray& b, std::size_t n) {
    if (n < 3 || n > b.size())
        return false;
    const std::uint16_t crc = BitwiseCrc(b.data(), n - 2);
    return b[n - 2] == (crc & 0xFF) && b[n - 1] == (crc >> 8);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ByteArray bytes(data, data + size);

    if (const auto parsed = GetByteArrForHexString(text)) {
        // Hex text written by the codec reads back as the same bytes.
        const auto again = GetByteArrForHexString(GetHEXString(*parsed));
        Require(again && *again == *parsed);
    }
    if (const auto frame = CompleteFrame(text)) {
        Require(EndsInItsCrc(*frame, frame->size()));
        Require(CheckCRC(*frame, static_cast<int>(frame->size())));
    }

    const int n = static_cast<int>(size);
    for (int nums : {n, n - 1, n + 1, 0, -1, 3}) {
        const bool inside = nums >= 0 && static_cast<std::size_t>(nums) <= size;
        Require(CheckCRC(bytes, nums) ==
                (inside && EndsInItsCrc(bytes, static_cast<std::size_t>(nums))));
    }
    // A count beyond the array covers the whole array.
    std::uint8_t lo = 0, hi = 0;
    GetCRC(bytes, n + 5, lo, hi);
    const std::uint16_t whole = BitwiseCrc(data, size);
    Require(lo == (whole & 0xFF) && hi == (whole >> 8));
    GetCRC(bytes, n / 2, lo, hi);
    const std::uint16_t half = BitwiseCrc(data, size / 2);
    Require(lo == (half & 0xFF) && hi == (half >> 8));

    const std::string hex = GetHEXString(bytes);
    Require(hex.size() == (size == 0 ? 0 : size * 3 - 1));
    (void)initArr_Long(text);
    if (size >= 2) {
        float value = 0;
        byte_to_Integer(value, data[0], data[1]);
        Require(value >= -32768 && value <= 32767);
    }
    return 0;
}
