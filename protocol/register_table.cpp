/*
 * Answers lookups on the value rows and on the code texts. Rows are searched in table order, by
 * name or by register address, and the first match is taken. In the baud, parity, stop-bit and
 * model arrays the position of an entry is its code or index, so moving an entry changes what the
 * codes mean. The baud and parity conversions work from the same arrays.
 */
#include "protocol/register_table.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace protocol {

namespace {

constexpr const char* kBaudTexts[] = {"不支持", "600",   "1200",  "2400",  "4800",  "9600",
                                      "19200",  "38400", "43000", "56000", "57600", "115200"};
constexpr const char* kParityTexts[] = {"NONE", "ODD", "EVEN"};
constexpr const char* kStopBitTexts[] = {"1.0", "1.5", "2.0"};
constexpr const char* kModelTexts[] = {"TM60N", "TM60D", "TM60H", "TM60P", "TM60K"};
constexpr const char* kSensorDigital[] = {"DS18B20", "SHT2x", "SHT3x", "SHT4x", "TMP117"};
constexpr const char* kSensorRtd[] = {"PT100", "PT1000"};
constexpr const char* kSensorThermocouple[] = {"K", "J", "R", "S", "T", "E", "B", "N"};

// The stop-bit codes of one and two stop bits.
constexpr int kOneStopBit = 0;
// This is the position of "2.0" in kStopBitTexts and must follow it.
constexpr int kTwoStopBits = 2;

template <std::size_t N> constexpr CodeTable Table(const char* const (&texts)[N]) {
    return CodeTable{texts, N};
}

// Every register of a row.
template <typename F> void ForEachPlace(const ValueRow& r, F f) {
    for (const Place* p : {&r.plain, &r.fine, &r.coarse})
        if (p->exists())
            f(*p);
}

std::uint16_t Span(const ValueRow& r) {
    // A block row covers kProbeBlockCount registers from its address on; the other types take one.
    return r.type == Type::Block ? kProbeBlockCount : 1;
}

} // namespace

std::optional<ValueId> Find(std::string_view name) {
    for (std::size_t i = 0; i < RowCount(); ++i)
        if (name == Row(IdAt(i)).name)
            return IdAt(i);
    return std::nullopt;
}

std::optional<Located> RowAt(std::uint16_t address) {
    for (std::size_t i = 0; i < RowCount(); ++i) {
        const ValueRow& r = Row(IdAt(i));
        // The result keeps which of the row's registers matched, because the scale belongs to the
        // register and DecodeWord divides by it.
        for (const Place* p : {&r.plain, &r.fine, &r.coarse})
            if (p->exists() && p->address == address)
                return Located{IdAt(i), p};
    }
    return std::nullopt;
}

std::uint16_t RegisterSpan() {
    std::uint16_t span = 0;
    for (std::size_t i = 0; i < RowCount(); ++i) {
        const ValueRow& r = Row(IdAt(i));
        ForEachPlace(r, [&](const Place& p) {
            // The end is one past the last register: a one-word row at address 10 gives 11.
            const auto end = static_cast<std::uint16_t>(p.address + Span(r));
            if (end > span)
                span = end;
        });
    }
    return span;
}

const Place& PlaceOf(const ValueRow& row, int modelIndex, bool fine) {
    // This test goes before the one on the model, so a request for the fine register wins under
    // any model index. A row without the special register falls through to plain.
    if (fine && row.fine.exists())
        return row.fine;
    // The offsets of model indexes 3 and up are in 0.1 degree registers, the others' (no
    // model chosen included) in 0.01 degree ones.
    if (modelIndex >= kModelP && row.coarse.exists())
        return row.coarse;
    return row.plain;
}

CodeTable BaudCodes() {
    return Table(kBaudTexts);
}
CodeTable ParityCodes() {
    return Table(kParityTexts);
}
CodeTable StopBitCodes() {
    return Table(kStopBitTexts);
}
CodeTable ModelNames() {
    return Table(kModelTexts);
}
CodeTable SensorTypesDigital() {
    return Table(kSensorDigital);
}
CodeTable SensorTypesRtd() {
    return Table(kSensorRtd);
}
CodeTable SensorTypesThermocouple() {
    return Table(kSensorThermocouple);
}

CodeTable CodeTableOf(Codes codes, int modelIndex) {
    switch (codes) {
    case Codes::Baud:
        return BaudCodes();
    case Codes::StopBits:
        return StopBitCodes();
    case Codes::Parity:
        return ParityCodes();
    case Codes::Sensor:
        // Two models have lists of their own; any other index, no model included, gets the digital
        // list.
        if (modelIndex == kModelP)
            return SensorTypesRtd();
        if (modelIndex == kModelK)
            return SensorTypesThermocouple();
        return SensorTypesDigital();
    case Codes::None:
        break;
    }
    return {};
}

std::optional<int> BaudCodeOf(int rate) {
    // The search starts at 1 because entry 0 is no number: atoi would give 0 and match a rate of
    // 0. A rate of 9600 gives code 5.
    for (std::size_t i = 1; i < std::size(kBaudTexts); ++i)
        if (std::atoi(kBaudTexts[i]) == rate)
            return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> RateOfBaudCode(int code) {
    if (code <= 0 || code >= static_cast<int>(std::size(kBaudTexts)))
        return std::nullopt;
    return std::atoi(kBaudTexts[code]);
}

std::vector<int> ModuleRates() {
    std::vector<int> rates;
    // The loop stays within the codes that RateOfBaudCode accepts, so its result can be
    // dereferenced unchecked. The unusable code is left out only here; BaudCodeOf and
    // RateOfBaudCode do not exclude it.
    for (int code = 1; code < static_cast<int>(std::size(kBaudTexts)); ++code)
        if (code != kBaudCodeUnusable)
            rates.push_back(*RateOfBaudCode(code));
    return rates;
}

std::optional<int> ParityCodeOf(std::string_view name) {
    // Names are compared in lower case, as ParityNameOf gives them: "even" gives 2, "EVEN" gives
    // nothing.
    for (int code = 0; code < static_cast<int>(std::size(kParityTexts)); ++code)
        if (name == ParityNameOf(code))
            return code;
    return std::nullopt;
}

std::string ParityNameOf(int code) {
    if (code < 0 || code >= static_cast<int>(std::size(kParityTexts)))
        return {};
    std::string s(kParityTexts[code]);
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

char ParityLetterOf(int code) {
    return code > 0 && code < static_cast<int>(std::size(kParityTexts)) ? kParityTexts[code][0]
                                                                        : 'N';
}

int StopBitsCodeOf(int stopBits) {
    return stopBits == 2 ? kTwoStopBits : kOneStopBit;
}

int StopBitsOfCode(int code) {
    return code == kTwoStopBits ? 2 : 1;
}

std::optional<int> ModelIndexOfLetter(std::string_view letter) {
    if (letter.size() != 1)
        return std::nullopt;
    // The position in kModelLetters is the model index, so the order of the letters must match the
    // model constants. The search is case-sensitive.
    const auto at = kModelLetters.find(letter.front());
    if (at == std::string_view::npos)
        return std::nullopt;
    return static_cast<int>(at);
}

} // namespace protocol
