// The set buttons' encoders on arbitrary text in every field. A plan either refuses
// the input or gives a command that completes to a frame for the station's address.
#include "codec/frame_codec.h"
#include "protocol/field_text.h"
#include "protocol/writes.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

// Input: one byte of list index, then up to three texts separated by '\n': the station
// address, field 1 and field 2.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int listIndex = static_cast<int>(static_cast<std::int8_t>(data[0]));
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string parts[3];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? rest.find('\n', start) : std::string::npos;
        parts[i] = rest.substr(std::min(start, rest.size()),
                               end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? rest.size() : end + 1;
    }
    (void)protocol::ParseFieldNumber(rest);
    (void)protocol::FieldInt32(rest);

    std::vector<protocol::WriteId> writes;
    for (std::size_t i = 0; i < protocol::RowCount(); ++i) {
        const protocol::ValueRow& row = protocol::Row(protocol::IdAt(i));
        if (row.encoding != protocol::Encoding::None)
            writes.push_back(protocol::WriteOf(row.name));
        if (row.pairWrite)
            writes.push_back(protocol::PairWriteOf(row.name));
    }
    for (const protocol::WriteId write : writes)
        for (int model = protocol::kNoModel; model < protocol::kModelCount; ++model) {
            const protocol::WritePlan plan = protocol::PlanWrite(
                write, {protocol::StationByte(parts[0]), listIndex, parts[1], parts[2], model});
            if (plan.error != protocol::WriteError::None)
                continue;
            const ByteArray frame = protocol::RequestFrame(plan.request);
            Require(frame.size() >= 8 && CheckCRC(frame, static_cast<int>(frame.size())));
            const auto station = protocol::StationByte(parts[0]);
            Require(station.has_value() && frame.front() == *station);
        }
    return 0;
}
