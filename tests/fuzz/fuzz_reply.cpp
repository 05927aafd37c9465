// The reply path on an arbitrary block of up to 20,481 bytes: the CRC check and the
// decoding under every request code, both resolutions and every model, on the block as
// it came and with a correct CRC put on its end.
#include "frame_codec.h"
#include "reads.h"
#include "writes.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kMaxBlock = 20481;
// Every read's code, and codes without a decoder.
std::vector<int> Codes() {
    std::vector<int> codes{protocol::code::kScan, protocol::code::kWrite,
                           protocol::code::kCommReset, 99};
    for (const protocol::ReadRow& row : protocol::ReadRows())
        codes.push_back(row.code);
    return codes;
}

void Decode(const ByteArray& block) {
    (void)CheckCRC(block, static_cast<int>(block.size()));
    static const std::vector<int> codes = Codes();
    for (int code : codes)
        for (bool high : {false, true})
            for (int model = protocol::kNoModel; model < protocol::kModelCount; ++model)
                for (int listCount : {0, 5, 16})
                    (void)protocol::DecodeReply(code, block, {high, model, listCount});
    // The reset check only ever accepts a write echo, whatever the code: the default, and
    // the one the block itself carries.
    const std::uint16_t own =
        block.size() >= 6 ? static_cast<std::uint16_t>(block[4] << 8 | block[5]) : 0;
    for (std::uint16_t resetCode : {protocol::kDefaultCommResetCode, own})
        if (protocol::CommResetEchoMatches(block, resetCode) &&
            (block.size() < 2 || block[1] != 0x06))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxBlock)
        return -1;
    ByteArray block(data, data + size);
    Decode(block);
    std::uint8_t lo = 0, hi = 0;
    GetCRC(block, static_cast<int>(block.size()), lo, hi);
    block.push_back(lo);
    block.push_back(hi);
    Decode(block);
    return 0;
}
