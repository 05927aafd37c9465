// Values to and from the module for the commands: which values a command covers, the
// reads that fetch them (neighbouring registers in one frame), and their JSON.
#pragma once

#include "cli/options.h"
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

using ValueRow = std::pair<const protocol::ValueInfo*, protocol::Reading>;

// Opens o's line; none, with the failure printed, when it does not open.
std::unique_ptr<ModbusLink> OpenLine(const Options& o);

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
// model: those the same on every model); false, with the message printed, for an unknown,
// absent or model-dependent value.
bool SelectValues(const Options& o, const std::vector<std::string>& names, bool settingsOnly,
                  std::vector<const protocol::ValueInfo*>& out);

int StatusOf(const ExchangeResult& r);

// Reads the values' registers; returns the exit status. A failure is printed, or put
// into `failure` when one is given.
// A failed read, as the long commands log it.
struct ReadFailure {
    std::string message;
    bool gone = false;   // the device went away
    bool badCrc = false; // no answer but with a bad CRC
};
int ReadWords(ModbusLink& link, int station, const Options& o,
              const std::vector<const protocol::ValueInfo*>& values,
              std::map<std::uint16_t, std::uint16_t>& words, ReadFailure* failure = nullptr);
int ReadValues(ModbusLink& link, int station, const Options& o,
               const std::vector<const protocol::ValueInfo*>& values, std::vector<ValueRow>& rows,
               ReadFailure* failure = nullptr);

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
