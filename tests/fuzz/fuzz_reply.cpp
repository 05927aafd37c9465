// The reply path on an arbitrary block of up to 20,481 bytes: the CRC check and the
// decoding under every request code, both resolutions and every model, on the block as
// it came and with a correct CRC put on its end.
#include "device_reads.h"
#include "device_writes.h"
#include "frame_codec.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t kMaxBlock = 20481;
constexpr std::array<int, 23> kCodes = {
    device::code::kScan,      device::code::kWrite,      device::code::kTempCh1,
    device::code::kTempCh2,   device::code::kCommReset,  device::code::kTempAll,
    device::code::kId,        device::code::kModuleTemp, device::code::kAddress,
    device::code::kBaud,      device::code::kSensorType, device::code::kUpdateSpeed,
    device::code::kBValueCh1, device::code::kBValueCh2,  device::code::kBValueAll,
    device::code::kOffsetCh1, device::code::kOffsetCh2,  device::code::kOffsetAll,
    device::code::kStopBits,  device::code::kParity,     device::code::kNtcCh1,
    device::code::kNtcCh2,    device::code::kNtcAll};

void Decode(const ByteArray& block) {
    (void)CheckCRC(block, static_cast<int>(block.size()));
    for (int code : kCodes)
        for (bool high : {false, true})
            for (int model = -1; model <= 4; ++model)
                for (int listCount : {0, 5, 16})
                    (void)device::DecodeReply(code, block, {high, model, listCount});
    // The reset check only ever accepts a write echo.
    if (device::CommResetEchoMatches(block) && (block.size() < 2 || block[1] != 0x06))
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
