// The reply path on an arbitrary block of up to 20,481 bytes: the CRC check and the
// decoding under every request, both resolutions and every model, on the block as
// it came and with a correct CRC put on its end. Every value decoded has to be what the
// register map allows for the word at its place in the reply.
#include "codec/frame_codec.h"
#include "protocol/models.h"
#include "protocol/reads.h"
#include "protocol/writes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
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

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A code's text is its table's entry, as written there, in lower case, or without a
// trailing ".0" ("2.0" stop bits read "2").
bool IsEntry(const std::string& text, const char* entry) {
    const std::string e(entry);
    return text == e || text == Lower(e) ||
           (e.size() > 2 && e.compare(e.size() - 2, 2, ".0") == 0 &&
            text == e.substr(0, e.size() - 2));
}

void CheckReading(const protocol::ValueRow& row, const protocol::Reading& r, std::uint16_t word,
                  int model) {
    using protocol::Reading;
    switch (row.type) {
    case protocol::Type::Signed: {
        const auto raw = static_cast<std::int16_t>(word);
        if (row.sentinel && raw == protocol::kTempSentinel) {
            Require(r.kind == Reading::SensorError);
            return;
        }
        // A temperature or offset: the word over its scale, within the scale's range.
        Require(r.kind == Reading::Number);
        Require(r.scale == 10 || r.scale == 100);
        Require(r.raw == raw);
        Require(std::fabs(r.number * r.scale - raw) < 0.01);
        Require(r.number >= -32768.0 / r.scale && r.number <= 32767.0 / r.scale);
        return;
    }
    case protocol::Type::Unsigned:
        // The word itself, or over its scale.
        Require((r.kind == Reading::Integer && r.integer == word) ||
                (r.kind == Reading::Number && r.raw == word && r.scale > 1 &&
                 std::fabs(r.number * r.scale - word) < 0.01));
        return;
    case protocol::Type::Code: {
        const int code = word & 0xFF;
        const int base = row.codes == protocol::Codes::Sensor ? protocol::SensorCodeBase(model) : 0;
        const protocol::CodeTable table = protocol::CodeTableOf(row.codes, model);
        const int index = code - base;
        Require(r.index == index);
        // Just below the list the code is named; further below, and beyond it, not.
        if (index == -1) {
            Require(r.kind == Reading::Text && r.text == "code " + std::to_string(code));
        } else if (index < -1 || index >= static_cast<int>(table.size)) {
            Require(r.kind == Reading::Undecoded);
        } else if (row.codes == protocol::Codes::Baud && index == 0) {
            Require(r.kind == Reading::Text && r.text == "unsupported");
        } else if (row.codes == protocol::Codes::Baud) {
            Require(r.kind == Reading::Integer &&
                    std::to_string(r.integer) == table[static_cast<std::size_t>(index)]);
        } else {
            Require(r.kind == Reading::Text &&
                    IsEntry(r.text, table[static_cast<std::size_t>(index)]));
        }
        return;
    }
    case protocol::Type::Command:
    case protocol::Type::Block:
        std::abort(); // never decoded
    }
}

// The values of a well-formed read answer, each checked against its word.
void CheckReadings(const protocol::Request& request, const ByteArray& block,
                   const protocol::Decoded& d) {
    const std::vector<protocol::ValueId> asked = protocol::ValuesRead(request);
    for (const protocol::ValueReading& v : d.readings) {
        Require(std::find(asked.begin(), asked.end(), v.value) != asked.end());
        // The word of the register the request asked for, at its place in the data.
        const protocol::ValueRow& row = protocol::Row(v.value);
        std::size_t k = SIZE_MAX;
        for (const protocol::Place* p : {&row.plain, &row.fine, &row.coarse})
            if (p->exists() && p->address >= request.first &&
                p->address < request.first + request.count)
                k = p->address - request.first;
        Require(k != SIZE_MAX);
        Require(block.size() >= 5 + 2 * k + 2);
        const auto word = static_cast<std::uint16_t>(block[3 + 2 * k] << 8 | block[4 + 2 * k]);
        CheckReading(row, v.reading, word, request.recipe.modelIndex);
    }
}

void Decode(const ByteArray& block) {
    (void)CheckCRC(block, static_cast<int>(block.size()));
    static const std::vector<protocol::Request> requests = Requests();
    for (const protocol::Request& r : requests) {
        CheckReadings(r, block, protocol::Decode(r, block));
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
