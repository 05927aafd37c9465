/*
 * Resolves value names against the catalogue and the chosen model, reads the registers behind them
 * and decodes the words. A command first gets its list from ChooseValues; ReadValues then passes
 * it to ReadWords, which groups the registers into frames, and DecodeWord turns each word into a
 * reading. The list holds pointers into the catalogue, and the same options must serve both
 * choosing and reading, because model and resolution decide the register. Failures travel back as
 * results carrying an exit status, and SelectValues is the one that prints its refusal itself.
 */
#include "cli/value_io.h"

#include "cli/exit_status.h"
#include "cli/output.h"

#include <algorithm>
#include <cstdio>

namespace cli {

Result<std::unique_ptr<ModbusLink>> OpenLine(const Options& o) {
    std::string error;
    auto link = ModbusLink::Open(o, error);
    if (!link)
        return Failure{kNoAnswer, error};
    return link;
}

void Error(const std::string& message) {
    ErrorPrintf("tm60ctl: %s\n", message.c_str());
}

namespace {

// Registers read in one frame at most; the module's block reads are short.
constexpr std::uint16_t kMaxRun = 16;

} // namespace

using protocol::ValueInfo;

// A negative index means that no model was given; any other must be below the number of model
// names, as it is not checked here.
std::string ModelName(int modelIndex) {
    return modelIndex < 0
               ? std::string("any model")
               : std::string(protocol::ModelNames()[static_cast<std::size_t>(modelIndex)]);
}

bool DependsOnModel(const ValueInfo& v, bool fine) {
    // Each model has its own sensor list.
    if (v.codes == protocol::Codes::Sensor)
        return true;
    // The first model that offers the value sets the register and scale which the others must
    // match. Models without the value are passed over, so one that a single model offers does not
    // count as dependent.
    const protocol::Place* first = nullptr;
    for (int m = 0; m < protocol::kModelCount; ++m) {
        if (!protocol::OfferedBy(v, m, fine))
            continue;
        const protocol::Place& r = protocol::RegisterOf(v, m, fine);
        if (!first)
            first = &r;
        else if (r.address != first->address || r.scale != first->scale)
            return true;
    }
    return false;
}

std::string NeedsModel(const ValueInfo& v) {
    return std::string(v.name) + " depends on the model: give -m N, D, H, P or K";
}

// Without a model, just the dependence on it is checked; with one, the value must exist there at
// the chosen resolution. The text returned is the fault itself, so an empty string means the value
// can be used.
std::string CheckModel(const Options& o, const ValueInfo& v) {
    if (o.modelIndex < 0)
        return DependsOnModel(v, o.fine) ? NeedsModel(v) : std::string();
    if (!protocol::OfferedBy(v, o.modelIndex, o.fine))
        return std::string(v.name) + " does not exist on the " + ModelName(o.modelIndex) +
               (o.fine ? " (with --fine)" : "");
    return {};
}

Result<ValueList> ChooseValues(const Options& o, const std::vector<std::string>& names,
                               bool settingsOnly) {
    ValueList out;
    if (names.empty()) {
        // Else the temperatures would be left out without a word.
        if (o.fine && !settingsOnly &&
            !protocol::OfferedBy(protocol::Row(protocol::Id("ch1")), o.modelIndex, true))
            return Failure{kUsage, "--fine: the " + ModelName(o.modelIndex) +
                                       " has no 0.01 degree registers"};
        // Values that do not fit are skipped here without an error, unlike names the user gave,
        // where the first unsuitable one refuses the whole request.
        for (const ValueInfo& v : protocol::Values())
            if (protocol::OfferedBy(v, o.modelIndex, o.fine) && (!settingsOnly || v.writable()) &&
                (o.modelIndex >= 0 || !DependsOnModel(v, o.fine)))
                out.push_back(&v);
        return out;
    }
    for (const std::string& name : names) {
        const ValueInfo* v = protocol::ValueNamed(name);
        if (!v)
            return Failure{kUsage, "unknown value \"" + name + "\"; tm60ctl names lists them"};
        if (const std::string fault = CheckModel(o, *v); !fault.empty())
            return Failure{kUsage, fault};
        // A name given twice is kept once, so "ch1 ch1" yields one value.
        if (std::find(out.begin(), out.end(), v) == out.end())
            out.push_back(v);
    }
    // Output follows the catalogue's order.
    std::sort(out.begin(), out.end());
    return out;
}

bool SelectValues(const Options& o, const std::vector<std::string>& names, bool settingsOnly,
                  ValueList& out) {
    auto chosen = ChooseValues(o, names, settingsOnly);
    if (!chosen) {
        Report(chosen.failure());
        return false;
    }
    // Appends to what `out` already holds; after a refusal `out` is unchanged.
    out.insert(out.end(), chosen->begin(), chosen->end());
    return true;
}

int StatusOf(const ExchangeResult& r) {
    switch (r.status) {
    case ExchangeResult::Ok:
        return kDone;
    case ExchangeResult::Exception:
        return kException;
    case ExchangeResult::Stopped:
        return kStopped;
    case ExchangeResult::NoAnswer:
    case ExchangeResult::BadAnswer:
    case ExchangeResult::LineFailed:
        break;
    }
    return kNoAnswer;
}

Failure FailureOf(const ExchangeResult& r) {
    return {StatusOf(r), r.status == ExchangeResult::Stopped ? std::string() : r.message};
}

Result<Words, ReadFailure> ReadWords(ModbusLink& link, int station, const Options& o,
                                     const ValueList& values) {
    Words words;
    std::vector<std::uint16_t> regs;
    for (const ValueInfo* v : values)
        regs.push_back(protocol::RegisterOf(*v, o.modelIndex, o.fine).address);
    // Several values may share a register. Sorting and dropping duplicates lets the loop below
    // find neighbours by comparing each address with the one before it.
    std::sort(regs.begin(), regs.end());
    regs.erase(std::unique(regs.begin(), regs.end()), regs.end());
    for (std::size_t i = 0; i < regs.size();) {
        // Extends the run while addresses are consecutive, up to kMaxRun. Registers 1, 2, 3 and 7
        // give two frames, 1 to 3 and 7 alone; 20 neighbours give frames of 16 and 4.
        std::size_t j = i + 1;
        while (j < regs.size() && regs[j] == regs[j - 1] + 1 && j - i < kMaxRun)
            ++j;
        const auto count = static_cast<std::uint16_t>(j - i);
        const ExchangeResult r = link.Exchange(
            protocol::ReadRequest(static_cast<std::uint8_t>(station), regs[i], count));
        // One failed frame fails the whole read, and words from earlier frames are dropped, so a
        // caller gets either every register or none.
        if (r.status != ExchangeResult::Ok) {
            ReadFailure failure;
            // Fills just the Failure part of the struct; the two flags keep their defaults after a
            // stop.
            static_cast<Failure&>(failure) = FailureOf(r);
            if (r.status != ExchangeResult::Stopped) {
                failure.gone = r.gone;
                failure.badCrc = r.badCrc;
            }
            return failure;
        }
        for (std::uint16_t k = 0; k < count; ++k)
            words[static_cast<std::uint16_t>(regs[i] + k)] = r.words[k];
        i = j;
    }
    return words;
}

namespace {

// A code the tool has no name for: none in its table, baud code 0 ("not supported"), and
// 43000, which no adapter here can talk.
bool UnnamedCode(const ValueInfo& v, const protocol::Reading& r) {
    if (v.type != protocol::Type::Code)
        return false;
    if (r.kind == protocol::Reading::Undecoded || r.index < 0)
        return true;
    return v.codes == protocol::Codes::Baud &&
           (r.kind != protocol::Reading::Integer || r.index == protocol::kBaudCodeUnusable);
}

} // namespace

protocol::Reading DecodeWord(const protocol::ValueInfo& v, std::uint16_t raw, const Options& o) {
    // The protocol's decoding comes first; the steps below then replace the text of sensor errors
    // and of codes without a name, so that output and JSON treat them alike.
    protocol::Reading r = protocol::DecodeWord(v, raw, o.modelIndex, o.fine);
    if (r.kind == protocol::Reading::SensorError)
        r.text = "error";
    if (UnnamedCode(v, r)) {
        // The code as it is in the register's low byte, the model's base included.
        r.kind = protocol::Reading::Undecoded;
        // For a raw word of 0x010C the low byte is 0x0C, so the text is "code 12".
        r.integer = raw & 0xFF;
        r.text = "code " + std::to_string(r.integer);
    }
    return r;
}

// Reverses the text DecodeWord makes. One to three digits are accepted, which also keeps the sum
// far from overflow: "code 12" gives 12, while "code 300" fails the final range check and "code "
// has no digit.
std::optional<int> UnnamedCodeText(const std::string& text) {
    const std::string prefix = "code ";
    if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size() ||
        text.size() > prefix.size() + 3)
        return std::nullopt;
    int code = 0;
    for (std::size_t i = prefix.size(); i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        code = code * 10 + (text[i] - '0');
    }
    return code <= 0xFF ? std::optional<int>(code) : std::nullopt;
}

std::string OutOfReach(const Options& o, const ValueInfo& v, std::uint16_t word) {
    if (v.codes != protocol::Codes::StopBits || o.port.compare(0, 6, "tcp://") == 0)
        return {};
    const protocol::Reading r = protocol::DecodeWord(v, word, o.modelIndex, false);
    if (r.kind != protocol::Reading::Text || r.text != "1.5")
        return {};
    return std::string(v.name) +
           "=1.5: tm60ctl cannot talk 1.5 stop bits on a serial port (only 1 or 2), so the "
           "module would be out of its reach after its restart";
}

nlohmann::ordered_json JsonOf(const protocol::Reading& r) {
    switch (r.kind) {
    case protocol::Reading::Number:
        return r.number;
    case protocol::Reading::Integer:
        return r.integer;
    case protocol::Reading::Text:
        return r.text;
    case protocol::Reading::Undecoded:
        // The nested braces make nlohmann's constructor build an object from a key and its value,
        // not an array.
        return {{"code", r.integer}};
    case protocol::Reading::SensorError:
        break;
    }
    return nullptr;
}

Result<std::vector<NamedValue>, ReadFailure> ReadValues(ModbusLink& link, int station,
                                                        const Options& o, const ValueList& values) {
    auto words = ReadWords(link, station, o, values);
    if (!words)
        return words.failure();
    std::vector<NamedValue> rows;
    for (const ValueInfo* v : values) {
        // ReadWords has fetched this address for the same options, so operator[] finds it and
        // inserts nothing. The rows come out in the order and number of `values`, which lets
        // callers index both lists together.
        const std::uint16_t raw = (*words)[protocol::RegisterOf(*v, o.modelIndex, o.fine).address];
        rows.emplace_back(v, DecodeWord(*v, raw, o));
    }
    return rows;
}

} // namespace cli
