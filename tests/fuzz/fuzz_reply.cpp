// The reply path on an arbitrary block of up to 20,481 bytes: the CRC check and the
// decoding under every request, both resolutions and every model, on the block as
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
// Every read button at both resolutions and under every model, every write.
std::vector<protocol::Request> Requests() {
    std::vector<protocol::Request> out;
    for (int code = 0; code < 100; ++code)
        if (const auto read = protocol::ReadOfCode(code))
            for (bool high : {false, true})
                for (int model = protocol::kNoModel; model < protocol::kModelCount; ++model)
                    out.push_back(protocol::PlanRead(*read, 1, high, model));
    protocol::WriteInput in;
    in.station = 1;
    out.push_back(protocol::PlanWrite(protocol::WriteOf("restart"), in).request);
    out.push_back(protocol::PlanWrite(protocol::WriteOf("comm-reset"), in).request);
    return out;
}

void Decode(const ByteArray& block) {
    (void)CheckCRC(block, static_cast<int>(block.size()));
    static const std::vector<protocol::Request> requests = Requests();
    for (const protocol::Request& r : requests) {
        (void)protocol::Decode(r, block);
        // The echo check only ever accepts a write echo.
        if (protocol::EchoMatches(r, block) && (block.size() < 2 || block[1] != 0x06))
            std::abort();
    }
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
