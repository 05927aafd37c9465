// Values to and from the module for the commands: which values a command covers, the
// reads that fetch them (neighbouring registers in one frame), and their JSON.
#pragma once

#include "cli/options.h"
#include "cli/result.h"
#include "link/modbus_link.h"
#include "protocol/values.h"

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

// A value and what the module gave for it.
using NamedValue = std::pair<const protocol::ValueInfo*, protocol::Reading>;
// The former name, which serve/ still uses.
using ValueRow = NamedValue;

using Words = std::map<std::uint16_t, std::uint16_t>; // by register address

// Opens o's line; the failure is exit status 1.
Result<std::unique_ptr<ModbusLink>> OpenLine(const Options& o);

// One line on stderr: "tm60ctl: message".
void Error(const std::string& message);
std::string ModelName(int modelIndex);

// Whether a value's register or meaning differs between models, so that it needs -m.
bool DependsOnModel(const protocol::ValueInfo& v, bool fine);
// "offset1 depends on the model: give -m N, D, H, P or K".
std::string NeedsModel(const protocol::ValueInfo& v);
// Why the value cannot be used with o's model (none given: one it depends on; one given:
// one it lacks); empty when it can.
std::string CheckModel(const Options& o, const protocol::ValueInfo& v);

// The values named (checked against the model), or all the model offers (without a
// model: those the same on every model), in the catalogue's order; refused (exit status
// 2) for an unknown, absent or model-dependent value.
using ValueList = std::vector<const protocol::ValueInfo*>;
Result<ValueList> ChooseValues(const Options& o, const std::vector<std::string>& names,
                               bool settingsOnly);
// The same for serve/: false, with the message printed, when refused.
bool SelectValues(const Options& o, const std::vector<std::string>& names, bool settingsOnly,
                  ValueList& out);

int StatusOf(const ExchangeResult& r);
// A failed exchange as a failure: its status and message (none after a stop).
Failure FailureOf(const ExchangeResult& r);

// A failed read, as the long commands log it.
struct ReadFailure : Failure {
    bool gone = false;   // the device went away
    bool badCrc = false; // no answer but with a bad CRC
};
// Reads the values' registers, neighbours in one frame.
Result<Words, ReadFailure> ReadWords(ModbusLink& link, int station, const Options& o,
                                     const ValueList& values);
// The same, decoded, in the order of `values`.
Result<std::vector<NamedValue>, ReadFailure> ReadValues(ModbusLink& link, int station,
                                                        const Options& o, const ValueList& values);

// A register word of a value under the options' model and resolution; a sensor error
// reads "error", a code without a name "code 12" (Undecoded, the code in `integer`).
protocol::Reading DecodeWord(const protocol::ValueInfo& v, std::uint16_t raw, const Options& o);
// The code of a "code 12" text; none for another text.
std::optional<int> UnnamedCodeText(const std::string& text);

// Why writing `word` would leave the module where o's line cannot reach it (1.5 stop
// bits on a serial port); empty when it would not.
std::string OutOfReach(const Options& o, const protocol::ValueInfo& v, std::uint16_t word);

// A reading in JSON: a number, a text, null for a sensor error, {"code": 12} for a code
// without a name.
nlohmann::ordered_json JsonOf(const protocol::Reading& r);

} // namespace cli
