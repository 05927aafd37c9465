/*
 * Finds values in the register table, tells what each one takes, and turns typed text into a write
 * of one register. EncodeValue checks the text against the register that RegisterOf picks, gets
 * the word from EncodeNumber and hands it to EncodeWord, which builds the request and its recipe.
 * RangeOn and CodeNames supply RangeText, whose wording also appears in EncodeValue's refusals.
 * Nothing here keeps state between calls: the rows are constant, and the model index and fine flag
 * passed in select the register.
 */
#include "protocol/values.h"

#include "protocol/field_text.h"
#include "protocol/models.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace protocol {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: tolower is undefined for negative values, which the bytes
    // of non-ASCII text can be where char is signed.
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
    // A list index is not yet a register code: with a base of 16, index 2 is decoded as word 18.
    // The index is returned without the base, so EncodeValue has to add it again.
    const int base = v.codes == Codes::Sensor ? SensorCodeBase(modelIndex) : 0;
    for (std::size_t i = 0; i < codes.size; ++i) {
        const int index = static_cast<int>(i);
        // Baud code 0 means "not supported"; 43000 cannot be used.
        if (v.codes == Codes::Baud && (index == 0 || index == kBaudCodeUnusable))
            continue;
        // Either spelling matches, the decoder's or the table's own, so text taken from a reading
        // can be typed back even where the two differ.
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
    // Counts the divisions by ten, so scales have to be powers of ten: 100 goes to 10, then 1,
    // giving 2.
    int decimals = 0;
    for (; scale >= 10; scale /= 10)
        ++decimals;
    return decimals;
}

// "0.01", "0.1", "1".
std::string StepText(int decimals) {
    return decimals == 0 ? std::string("1") : "0." + std::string(decimals - 1, '0') + "1";
}

// The shortest text that reads back as the number: "-327.68", "65535".
std::string BoundText(double x) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

} // namespace

ValueRange Values() {
    // The range points straight into the constant table. It relies on the values standing before
    // the commands there, and it ends at the first command, so ValueNamed returns null for
    // "restart".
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
    // Without a model, a value counts as offered only if all models have it: "address" does, while
    // "ntc1", which only model N has, does not.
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

std::optional<Range> RangeOn(const ValueInfo& v, int modelIndex) {
    if (v.codes != Codes::None || !v.readable())
        return std::nullopt;
    if (modelIndex == kNoModel) {
        // Without a model, the first model that has the value stands for the rest, so offset1 gets
        // model N's range here; RangeText is the one that lists differing models.
        for (int m = 0; m < kModelCount; ++m)
            if (OfferedBy(v, m, false) || OfferedBy(v, m, true))
                return RangeOn(v, m);
        return std::nullopt;
    }
    std::optional<Range> range;
    // The plain or coarse register comes first, then the fine one; a model with neither leaves the
    // range empty.
    for (bool fine : {false, true}) {
        if (!OfferedBy(v, modelIndex, fine))
            continue;
        const Range r = RangeOf(v, RegisterOf(v, modelIndex, fine));
        if (!range) {
            range = r;
            continue;
        }
        // Both registers hold it: the bounds nearer zero, at the finer step.
        const double low = std::max(range->low(), r.low());
        // For ch1 on model N, tenths give -3276.8..3276.7 and hundredths -327.68..327.67; the
        // result is -32768..32767 at scale 100.
        const double high = std::min(range->high(), r.high());
        const int scale = std::max(range->scale, r.scale);
        // Rounding is needed because a bound divided by its scale and multiplied again may land
        // just beside the whole number, and a plain cast would then cut off a step.
        range = Range{static_cast<std::int32_t>(std::lround(low * scale)),
                      static_cast<std::int32_t>(std::lround(high * scale)), scale};
    }
    return range;
}

std::vector<std::string> CodeNames(const ValueInfo& v, int modelIndex) {
    std::vector<std::string> names;
    switch (v.codes) {
    case Codes::Baud:
        // Taken from ModuleRates rather than the code table, so the names listed leave out the
        // same two entries that ListIndexOf skips.
        for (int rate : ModuleRates())
            names.push_back(std::to_string(rate));
        break;
    case Codes::StopBits:
    case Codes::Parity:
        // Each code as the decoder names it.
        for (std::size_t i = 0; i < CodeTableOf(v.codes, modelIndex).size; ++i)
            names.push_back(DecodeWord(v, v.plain, static_cast<std::uint16_t>(i), modelIndex).text);
        break;
    case Codes::Sensor:
        // Each model has its own list.
        if (modelIndex != kNoModel)
            for (std::size_t i = 0; i < SensorList(modelIndex).size; ++i)
                names.push_back(SensorList(modelIndex)[i]);
        break;
    case Codes::None:
        break;
    }
    return names;
}

std::string RangeText(const ValueInfo& v, int modelIndex) {
    if (v.codes == Codes::Sensor && modelIndex == kNoModel)
        return "the model's sensors";
    if (v.codes != Codes::None) {
        std::string text;
        for (const std::string& name : CodeNames(v, modelIndex))
            text += (text.empty() ? "" : ", ") + name;
        return text;
    }
    if (modelIndex != kNoModel) {
        const auto r = RangeOn(v, modelIndex);
        return r ? BoundText(r->low()) + ".." + BoundText(r->high()) : std::string();
    }
    // The models grouped by their range, in model order.
    std::vector<std::pair<std::string, std::string>> groups; // range, letters
    for (int m = 0; m < kModelCount; ++m) {
        if (!RangeOn(v, m))
            continue;
        // With a model given, the call returns before reaching this loop, so it recurses only
        // once. Models are grouped by comparing the finished text.
        const std::string range = RangeText(v, m);
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g.first == range; });
        if (it == groups.end())
            groups.push_back({range, std::string(1, kModelLetters[static_cast<std::size_t>(m)])});
        else
            it->second += std::string(", ") + kModelLetters[static_cast<std::size_t>(m)];
    }
    std::string text;
    // The first group is shown without its letters, as the general case. For offset1 the text is
    // "-327.68..327.67; P, K: -3276.8..3276.7".
    for (std::size_t i = 0; i < groups.size(); ++i)
        text += i == 0 ? groups[i].first : "; " + groups[i].second + ": " + groups[i].first;
    return text;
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
    // Writes go to the register chosen with fine off, and the step and range below are that
    // register's: hundredths for offset1 on model N, tenths on model P.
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
        // Only text that parses as a number gets the step message; other text falls through to the
        // range refusal. On model P, offset1 refuses "0.05" for its step of 0.1, while "0.50"
        // passes because trailing zeros don't count.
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
        // The encoder writes any 32-bit number; the register holds only its range.
        const Range range = RangeOf(v, place);
        // The typed number is scaled before the comparison, as the bounds are in register steps.
        // For offset1, "400" becomes 40000 on model N and is refused, but 4000 on model P and is
        // accepted.
        if (!number || !RoundedInRange(*number * range.scale, range.lowest, range.highest))
            return refuse();
        // A value that reads back unsigned: 32768 and up are the words the encoder writes
        // for their 16-bit two's complement, so a read value can always be written back.
        if (v.wrapsUnsigned && whole && *whole > INT16_MAX && *whole <= UINT16_MAX)
            number = *whole - 0x10000;
        // For b1, "40000" has become -25536 by now, whose 16-bit two's complement is 0x9C40, the
        // word that reads back as 40000.
        if (number)
            word = EncodeNumber(v, place, *number);
    }
    if (!word)
        return refuse();
    return EncodeWord(v, *word, stationAddress, modelIndex);
}

EncodedWrite EncodeWord(const ValueInfo& v, std::uint16_t word, int stationAddress,
                        int modelIndex) {
    // The word is taken as given: the checks for writability, step and range are EncodeValue's, so
    // a direct caller must have made its own.
    const Place& place = RegisterOf(v, modelIndex, false);
    EncodedWrite w;
    w.address = place.address;
    w.word = word;
    w.request = WriteRequest(static_cast<std::uint8_t>(stationAddress), place.address, word);
    // The model is stored with the request so that the reply is judged by the model in force when
    // it was made. Among the table's rows only comm-reset sets a write code or an echo check; the
    // others get code 0 and a logged answer.
    w.request.recipe = {v.writeCode, v.echoChecked ? Recipe::Echo : Recipe::Logged, modelIndex};
    return w;
}

} // namespace protocol
