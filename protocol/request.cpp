/*
 * Builds Modbus read and write requests as data and turns them into bytes. The builder functions
 * leave the recipe at its default, answer only logged, so a caller wanting more sets it
 * afterwards. RequestBytes lays out the fields and RequestFrame appends the CRC.
 */
#include "protocol/request.h"

namespace protocol {

namespace {

void PutWord(ByteArray& b, std::uint16_t w) {
    b.push_back(static_cast<std::uint8_t>(w >> 8));
    b.push_back(static_cast<std::uint8_t>(w & 0xFF));
}

} // namespace

Request ReadRequest(std::uint8_t station, std::uint16_t first, std::uint16_t count) {
    return Request{station, kFnReadHolding, first, count, {}, {}};
}

Request WriteRequest(std::uint8_t station, std::uint16_t reg, std::uint16_t word) {
    return Request{station, kFnWriteSingle, reg, 1, {word}, {}};
}

Request WriteRequest(std::uint8_t station, std::uint16_t first, std::vector<std::uint16_t> words) {
    const auto count = static_cast<std::uint16_t>(words.size());
    return Request{station, kFnWriteMultiple, first, count, std::move(words), {}};
}

ByteArray RequestBytes(const Request& r) {
    ByteArray b{r.station, r.function};
    PutWord(b, r.first);
    switch (r.function) {
    case kFnWriteSingle:
        PutWord(b, r.words.empty() ? 0 : r.words.front());
        break;
    case kFnWriteMultiple:
        PutWord(b, r.count);
        // The byte count is a single byte, so it is right for up to 127 words; two words give 4.
        b.push_back(static_cast<std::uint8_t>(2 * r.words.size()));
        for (std::uint16_t w : r.words)
            PutWord(b, w);
        break;
    default:
        PutWord(b, r.count);
        break;
    }
    return b;
}

ByteArray RequestFrame(const Request& r) {
    ByteArray b = RequestBytes(r);
    const std::size_t n = b.size();
    b.resize(n + 2);
    // b must have grown by two before this, as the CRC bytes are passed as elements n and n + 1.
    GetCRC(b, static_cast<int>(n), b[n], b[n + 1]);
    return b;
}

} // namespace protocol
