// The codec on arbitrary input: hex text, CRC checks, hex output, comma lists and
// frame completion. Each result also has to hold what the codec promises.
#include "frame_codec.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
void Require(bool condition) {
    if (!condition)
        std::abort();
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
    if (const auto frame = CompleteFrame(text))
        Require(CheckCRC(*frame, static_cast<int>(frame->size())));

    const int n = static_cast<int>(size);
    for (int nums : {n, n - 1, n + 1, 0, -1, 3})
        (void)CheckCRC(bytes, nums);
    std::uint8_t lo = 0, hi = 0;
    GetCRC(bytes, n + 5, lo, hi);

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
