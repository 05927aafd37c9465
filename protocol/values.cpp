#include "values.h"

#include "field_text.h"
#include "models.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace protocol {

namespace {

constexpr const char* kDegrees = "°C";
constexpr const char* kOhms = "Ω";

// clang-format off
const std::vector<ValueInfo> kValues{
    {"ch1",          Value::Ch1Temperature,    ReadOp::TempCh1,     false, WriteOp::Restart,     kDegrees, "-327.68..327.67"},
    {"ch2",          Value::Ch2Temperature,    ReadOp::TempCh2,     false, WriteOp::Restart,     kDegrees, "-327.68..327.67"},
    {"module-temp",  Value::ModuleTemperature, ReadOp::ModuleTemp,  false, WriteOp::Restart,     kDegrees, "-3276.8..3276.7"},
    {"id",           Value::HardwareId,        ReadOp::Id,          false, WriteOp::Restart,     "",       "0..65535"},
    {"address",      Value::StationAddress,    ReadOp::Address,     true,  WriteOp::Address,     "",       "1..247", true},
    {"baud",         Value::BaudCode,          ReadOp::Baud,        true,  WriteOp::Baud,        "baud",   "600, 1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200", true},
    {"stop-bits",    Value::StopBitsCode,      ReadOp::StopBits,    true,  WriteOp::StopBits,    "",       "1, 1.5, 2", true},
    {"parity",       Value::ParityCode,        ReadOp::Parity,      true,  WriteOp::Parity,      "",       "none, odd, even", true},
    {"sensor",       Value::SensorType,        ReadOp::SensorType,  true,  WriteOp::SensorType,  "",       "the model's sensors"},
    {"update-speed", Value::UpdateSpeed,       ReadOp::UpdateSpeed, true,  WriteOp::UpdateSpeed, "",       "0..65535"},
    {"offset1",      Value::OffsetCh1,         ReadOp::OffsetCh1,   true,  WriteOp::OffsetCh1,   kDegrees, "-327.68..327.67; P, K: -3276.8..3276.7"},
    {"offset2",      Value::OffsetCh2,         ReadOp::OffsetCh2,   true,  WriteOp::OffsetCh2,   kDegrees, "-327.68..327.67; P, K: -3276.8..3276.7"},
    {"b1",           Value::BValueCh1,         ReadOp::BValueCh1,   true,  WriteOp::BValueCh1,   "",       "-32768..65535"},
    {"b2",           Value::BValueCh2,         ReadOp::BValueCh2,   true,  WriteOp::BValueCh2,   "",       "-32768..65535"},
    {"ntc1",         Value::NtcResistanceCh1,  ReadOp::NtcCh1,      false, WriteOp::Restart,     kOhms,    "0..65535"},
    {"ntc2",         Value::NtcResistanceCh2,  ReadOp::NtcCh2,      false, WriteOp::Restart,     kOhms,    "0..65535"},
};
// clang-format on

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// "1.0" is printed "1": stop bits as a script writes them.
std::string StopBitsText(const char* code) {
    std::string s(code);
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    return s;
}

// The list index a code value's text stands for; -1 when none.
int ListIndexOf(const ValueInfo& v, std::string_view text, int modelIndex) {
    const std::string t = Lower(Trimmed(text));
    switch (v.value) {
    case Value::BaudCode: {
        const CodeTable codes = BaudCodes();
        // Code 0 means "not supported"; 43000 cannot be used.
        for (std::size_t i = 1; i < codes.size; ++i)
            if (t == codes[i] && static_cast<int>(i) != kBaudCodeUnusable)
                return static_cast<int>(i);
        return -1;
    }
    case Value::ParityCode: {
        const CodeTable codes = ParityCodes();
        for (std::size_t i = 0; i < codes.size; ++i)
            if (t == Lower(codes[i]))
                return static_cast<int>(i);
        return -1;
    }
    case Value::StopBitsCode: {
        const CodeTable codes = StopBitCodes();
        for (std::size_t i = 0; i < codes.size; ++i)
            if (t == codes[i] || t == StopBitsText(codes[i]))
                return static_cast<int>(i);
        return -1;
    }
    case Value::SensorType: {
        const CodeTable codes = SensorList(modelIndex);
        for (std::size_t i = 0; i < codes.size; ++i)
            if (t == Lower(codes[i]))
                return static_cast<int>(i);
        return -1;
    }
    default:
        return -1;
    }
}

bool IsList(const ValueInfo& v) {
    return Row(RowOf(v.read).first).type == Type::Code;
}

} // namespace

const std::vector<ValueInfo>& Values() {
    return kValues;
}

const ValueInfo* ValueNamed(std::string_view name) {
    for (const ValueInfo& v : kValues)
        if (name == v.name)
            return &v;
    return nullptr;
}

const Register& RegisterOf(const ValueInfo& v, int modelIndex, bool fine) {
    return ReadRegister(RowOf(v.read), fine, modelIndex);
}

bool OfferedBy(const ValueInfo& v, int modelIndex, bool fine) {
    if (modelIndex != kNoModel)
        return Offers(RegisterOf(v, modelIndex, fine).models, modelIndex);
    for (int m = 0; m < kModelCount; ++m)
        if (!Offers(RegisterOf(v, m, fine).models, m))
            return false;
    return true;
}

CodeTable SensorList(int modelIndex) {
    const Profile p = ProfileFor(modelIndex);
    return p.replacesSensorList ? p.sensorList : SensorTypesDigital();
}

Reading DecodeWord(const ValueInfo& v, std::uint16_t raw, int modelIndex, bool fine) {
    const ReadRow& row = RowOf(v.read);
    ByteArray block{0x01, kFnReadHolding, 0x02, static_cast<std::uint8_t>(raw >> 8),
                    static_cast<std::uint8_t>(raw & 0xFF)};
    std::uint8_t lo = 0, hi = 0;
    GetCRC(block, static_cast<int>(block.size()), lo, hi);
    block.push_back(lo);
    block.push_back(hi);
    const CodeTable sensors = SensorList(modelIndex);
    const Decoded d = Decode(row.code, block, {fine, modelIndex, static_cast<int>(sensors.size)});
    Reading r;
    if (d.updates.empty())
        return r;
    const Update& u = d.updates.front();
    if (u.selection) {
        if (u.index < 0) {
            r.kind = Reading::Text;
            r.text = "code " + std::to_string(raw & 0xFF);
            return r;
        }
        const auto i = static_cast<std::size_t>(u.index);
        switch (v.value) {
        case Value::BaudCode:
            if (const auto rate = RateOfBaudCode(u.index)) {
                r.kind = Reading::Integer;
                r.integer = *rate;
                r.text = std::to_string(*rate);
            } else {
                r.kind = Reading::Text;
                r.text = "unsupported";
            }
            return r;
        case Value::ParityCode:
            r.kind = Reading::Text;
            r.text = Lower(ParityCodes()[i]);
            return r;
        case Value::StopBitsCode:
            r.kind = Reading::Text;
            r.text = StopBitsText(StopBitCodes()[i]);
            return r;
        default:
            r.kind = Reading::Text;
            r.text = sensors[i];
            return r;
        }
    }
    if (u.text == "错误") {
        r.kind = Reading::SensorError;
        r.text = "error";
        return r;
    }
    r.text = u.text;
    if (RegisterOf(v, modelIndex, fine).type == Type::Unsigned) {
        r.kind = Reading::Integer;
        r.integer = std::strtoll(u.text.c_str(), nullptr, 10);
    } else {
        r.kind = Reading::Number;
        r.number = std::strtod(u.text.c_str(), nullptr);
    }
    return r;
}

std::optional<EncodedWrite> EncodeValue(const ValueInfo& v, std::string_view text,
                                        int stationAddress, int modelIndex, std::string& error) {
    error.clear();
    if (!v.writable) {
        error = std::string(v.name) + " cannot be written";
        return std::nullopt;
    }
    WriteInput in;
    in.slaveAddr = std::to_string(stationAddress);
    in.modelIndex = modelIndex;
    in.field1 = std::string(text);
    const auto refuse = [&]() -> std::optional<EncodedWrite> {
        std::string range = v.range;
        if (v.value == Value::SensorType) {
            const CodeTable list = SensorList(modelIndex);
            range.clear();
            for (std::size_t i = 0; i < list.size; ++i)
                range += (i ? ", " : "") + std::string(list[i]);
        }
        error = std::string(v.name) + " takes " + range + ", not \"" + std::string(text) + "\"";
        return std::nullopt;
    };
    if (IsList(v)) {
        in.listIndex = ListIndexOf(v, text, modelIndex);
        if (in.listIndex < 0)
            return refuse();
    } else if (v.value == Value::StationAddress || v.value == Value::UpdateSpeed) {
        // The encoder writes any 32-bit number; the module takes only these.
        const auto n = FieldInt32(text);
        const int lo = v.value == Value::StationAddress ? kFirstStation : 0;
        const int hi = v.value == Value::StationAddress ? kLastStation : 0xFFFF;
        if (!n || *n < lo || *n > hi)
            return refuse();
    }
    if (v.value == Value::BValueCh1 || v.value == Value::BValueCh2) {
        // A B value reads back unsigned; 32768 and up are the words the encoder writes
        // for their 16-bit two's complement, so a read value can always be written back.
        const auto n = FieldInt32(text);
        if (n && *n > INT16_MAX && *n <= UINT16_MAX)
            in.field1 = std::to_string(*n - 0x10000);
    }
    const WritePlan plan = PlanWrite(v.write, in);
    if (plan.error != WriteError::None)
        return refuse();
    if (plan.request.function != kFnWriteSingle || plan.request.words.size() != 1)
        return refuse();
    EncodedWrite w;
    w.address = plan.request.first;
    w.word = plan.request.words.front();
    w.request = plan.request;
    return w;
}

} // namespace protocol
