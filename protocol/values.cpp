#include "protocol/values.h"

#include "protocol/field_text.h"
#include "protocol/models.h"

#include <cctype>
#include <cstdint>

namespace protocol {

namespace {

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

// The rows before the first that is not a value.
std::size_t ValueCount() {
    std::size_t n = 0;
    while (n < RowCount() && Row(IdAt(n)).readable())
        ++n;
    return n;
}

// The list index a code value's text stands for; -1 when none. A text is what the
// decoder gives for the code.
int ListIndexOf(const ValueInfo& v, std::string_view text, int modelIndex) {
    const std::string t = Lower(Trimmed(text));
    const CodeTable codes = CodeTableOf(v.codes, modelIndex);
    const Place& place = RegisterOf(v, modelIndex, false);
    const int base = v.codes == Codes::Sensor ? SensorCodeBase(modelIndex) : 0;
    for (std::size_t i = 0; i < codes.size; ++i) {
        const int index = static_cast<int>(i);
        // Baud code 0 means "not supported"; 43000 cannot be used.
        if (v.codes == Codes::Baud && (index == 0 || index == kBaudCodeUnusable))
            continue;
        const Reading r =
            DecodeWord(v, place, static_cast<std::uint16_t>(index + base), modelIndex);
        if (t == Lower(r.text) || t == Lower(codes[i]))
            return index;
    }
    return -1;
}

// Digits after the decimal point, trailing zeros not counted: "1.50" has 1.
int FractionDigits(std::string_view text) {
    text = Trimmed(text);
    const auto dot = text.find('.');
    if (dot == std::string_view::npos)
        return 0;
    std::string_view fraction = text.substr(dot + 1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    return static_cast<int>(fraction.size());
}

// Decimals of a register's step: 0 for scale 1, 2 for hundredths.
int StepDecimals(int scale) {
    int decimals = 0;
    for (; scale >= 10; scale /= 10)
        ++decimals;
    return decimals;
}

// "0.01", "0.1", "1".
std::string StepText(int decimals) {
    return decimals == 0 ? std::string("1") : "0." + std::string(decimals - 1, '0') + "1";
}

} // namespace

ValueRange Values() {
    const ValueRow* first = &Row(IdAt(0));
    return {first, first + ValueCount()};
}

const ValueInfo* ValueNamed(std::string_view name) {
    for (const ValueInfo& v : Values())
        if (name == v.name)
            return &v;
    return nullptr;
}

const Place& RegisterOf(const ValueInfo& v, int modelIndex, bool fine) {
    return PlaceOf(v, modelIndex, fine);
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
    return CodeTableOf(Codes::Sensor, modelIndex);
}

Reading DecodeWord(const ValueInfo& v, std::uint16_t raw, int modelIndex, bool fine) {
    return DecodeWord(v, RegisterOf(v, modelIndex, fine), raw, modelIndex);
}

std::string RangeText(const ValueInfo& v, int modelIndex) {
    std::string text;
    const auto add = [&](const std::string& entry) { text += (text.empty() ? "" : ", ") + entry; };
    switch (v.codes) {
    case Codes::Baud:
        for (int rate : ModuleRates())
            add(std::to_string(rate));
        return text;
    case Codes::StopBits:
    case Codes::Parity:
        // Each code as the decoder names it.
        for (std::size_t i = 0; i < CodeTableOf(v.codes, modelIndex).size; ++i)
            add(DecodeWord(v, v.plain, static_cast<std::uint16_t>(i), modelIndex).text);
        return text;
    case Codes::Sensor:
        // Without a model, the row's text: each model has its own list.
        if (modelIndex == kNoModel)
            break;
        for (std::size_t i = 0; i < SensorList(modelIndex).size; ++i)
            add(SensorList(modelIndex)[i]);
        return text;
    case Codes::None:
        if (v.highest > v.lowest)
            return std::to_string(v.lowest) + ".." + std::to_string(v.highest);
        break;
    }
    return v.range;
}

std::optional<EncodedWrite> EncodeValue(const ValueInfo& v, std::string_view text,
                                        int stationAddress, int modelIndex, std::string& error) {
    error.clear();
    const auto refuse = [&]() -> std::optional<EncodedWrite> {
        // A sensor refused without a model is one of the digital list's, as the window's.
        const int listed =
            v.codes == Codes::Sensor && modelIndex == kNoModel ? kModelN : modelIndex;
        error = std::string(v.name) + " takes " + RangeText(v, listed) + ", not \"" +
                std::string(text) + "\"";
        return std::nullopt;
    };
    if (!v.writable()) {
        error = std::string(v.name) + " cannot be written";
        return std::nullopt;
    }
    const Place& place = RegisterOf(v, modelIndex, false);
    std::optional<std::uint16_t> word;
    if (v.encoding == Encoding::ListCode) {
        const int index = ListIndexOf(v, text, modelIndex);
        if (index < 0)
            return refuse();
        const int base = v.codes == Codes::Sensor ? SensorCodeBase(modelIndex) : 0;
        word = EncodeNumber(v, place, index + base);
    } else {
        // The module holds whole steps: a finer number would be rounded by the encoder,
        // and the module would hold another value than the one typed.
        const int decimals = StepDecimals(place.scale);
        if (ParseFieldNumber(text) && FractionDigits(text) > decimals) {
            const std::string shown = std::string(Trimmed(text));
            if (decimals == 0)
                error = std::string(v.name) + " takes whole numbers, not \"" + shown + "\"";
            else
                error = std::string(v.name) + " is set in steps of " + StepText(decimals) +
                        (*v.unit ? std::string(" ") + v.unit : std::string()) +
                        (modelIndex == kNoModel
                             ? std::string()
                             : std::string(" on the ") +
                                   ModelNames()[static_cast<std::size_t>(modelIndex)]) +
                        ", not \"" + shown + "\"";
            return std::nullopt;
        }
        auto number = ParseFieldNumber(text);
        const auto whole = FieldInt32(text);
        // The encoder writes any 32-bit number; the module takes only these.
        if (v.highest > v.lowest && (!whole || *whole < v.lowest || *whole > v.highest))
            return refuse();
        // A value that reads back unsigned: 32768 and up are the words the encoder writes
        // for their 16-bit two's complement, so a read value can always be written back.
        if (v.wrapsUnsigned && whole && *whole > INT16_MAX && *whole <= UINT16_MAX)
            number = *whole - 0x10000;
        if (number)
            word = EncodeNumber(v, place, *number);
    }
    if (!word)
        return refuse();
    return EncodeWord(v, *word, stationAddress, modelIndex);
}

EncodedWrite EncodeWord(const ValueInfo& v, std::uint16_t word, int stationAddress,
                        int modelIndex) {
    const Place& place = RegisterOf(v, modelIndex, false);
    EncodedWrite w;
    w.address = place.address;
    w.word = word;
    w.request = WriteRequest(static_cast<std::uint8_t>(stationAddress), place.address, word);
    w.request.recipe = {v.writeCode, v.echoChecked ? Recipe::Echo : Recipe::Logged, modelIndex};
    return w;
}

} // namespace protocol
