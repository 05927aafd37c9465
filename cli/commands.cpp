#include "cli/commands.h"

#include "cli/backup.h"
#include "cli/exit_status.h"
#include "cli/firmware_codes_in_use.h"
#include "cli/modbus_link.h"
#include "cli/output.h"
#include "cli/planned_write.h"
#include "cli/provision.h"
#include "cli/raw.h"
#include "cli/reset_comm.h"
#include "cli/scan.h"
#include "cli/stop_signal.h"
#include "cli/text_table.h"
#ifdef TM60_SERVE
#include "cli/serve_program.h"
#endif
#include "cli/value_io.h"
#include "cli/watch.h"
#include "protocol/values.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <tuple>

namespace cli {

namespace {

using json = nlohmann::ordered_json;
using protocol::ValueInfo;

constexpr protocol::ValueId kAddress = protocol::Id("address");

bool IsAddress(const ValueInfo* v) {
    return v == &protocol::Row(kAddress);
}

void Print(const Options& o, std::vector<NamedValue> rows) {
    // The catalogue's order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (o.json) {
        json out = json::object();
        for (const auto& [v, r] : rows)
            out[v->name] = JsonOf(r);
        Out(out.dump() + "\n");
        return;
    }
    std::size_t nameWidth = 0, valueWidth = 0;
    for (const auto& [v, r] : rows) {
        nameWidth = std::max(nameWidth, std::string(v->name).size());
        valueWidth = std::max(valueWidth, r.text.size());
    }
    for (const auto& [v, r] : rows) {
        std::string line = v->name;
        line.resize(nameWidth + 2, ' ');
        std::string value = r.text;
        const bool unit = *v->unit && r.kind != protocol::Reading::SensorError &&
                          r.kind != protocol::Reading::Undecoded;
        if (unit)
            value.resize(valueWidth, ' ');
        Out(line + value + (unit ? std::string(" ") + v->unit : "") + "\n");
    }
}

int Read(const Options& o) {
    const auto values = ChooseValues(o, o.args, false);
    if (!values)
        return Report(values.failure());
    auto link = OpenLine(o);
    if (!link)
        return Report(link.failure());
    const auto rows = ReadValues(**link, o.address, o, *values);
    if (!rows)
        return Report(rows.failure());
    Print(o, *rows);
    return kDone;
}

// Whether a module answers at `address` on o's line.
bool AddressTaken(const Options& o, int address) {
    std::string error;
    auto link = ModbusLink::Open(o, error);
    if (!link)
        return false; // the write reports the port
    const auto words = ReadWords(*link, address, o, {protocol::ValueNamed("address")});
    return words || words.failure().status != kNoAnswer;
}

// A new station address that another module of the line answers at is refused, unless
// --force.
Status AddressFree(const Options& o, const std::vector<PlannedWrite>& writes) {
    for (const PlannedWrite& w : writes)
        if (IsAddress(w.value) && w.write.word != o.address && !o.force &&
            AddressTaken(o, w.write.word))
            return Failure{kUsage, "address " + std::to_string(w.write.word) +
                                       " is taken on this line (--force writes it all the "
                                       "same); nothing was written"};
    return {};
}

// The address register as the module at `station` reads it; none when nothing answers.
std::optional<std::uint16_t> AddressAt(ModbusLink& link, int station, const Options& o) {
    const ValueInfo* address = &protocol::Row(kAddress);
    auto words = ReadWords(link, station, o, {address});
    if (!words)
        return std::nullopt;
    return (*words)[protocol::RegisterOf(*address, o.modelIndex, false).address];
}

// What a write of several values did: the values read back, printed also after a
// failure; notes for stderr, printed before the failure.
struct WriteOutcome {
    std::vector<NamedValue> rows;
    std::string notes;
    Status status;
};

// Writes the values, then reads each back; the station address is written last and read
// back at the new address. The line settings are read back too: the module holds the
// new code at once, though it takes effect only at the next restart.
WriteOutcome WriteAndVerify(const Options& o, std::vector<PlannedWrite> writes) {
    std::stable_partition(writes.begin(), writes.end(),
                          [](const PlannedWrite& w) { return !IsAddress(w.value); });
    WriteOutcome out;
    auto opened = OpenLine(o);
    if (!opened) {
        out.status = opened.failure();
        return out;
    }
    ModbusLink& link = **opened;
    const auto fail = [&out](int status, std::string message) {
        out.status = Failure{status, std::move(message)};
        return out;
    };
    int station = o.address;
    bool atRestart = false;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const PlannedWrite& w = writes[i];
        if (StopAsked())
            return fail(kStopped, "stopped; " + WrittenSoFar(writes, i));
        const ExchangeResult r = link.Exchange(w.write.request);
        if (r.status != ExchangeResult::Ok && IsAddress(w.value) && !StopAsked() &&
            (r.status == ExchangeResult::BadAnswer || r.status == ExchangeResult::NoAnswer)) {
            // The module may have taken the address though its echo was lost or garbled:
            // it is asked at the new address before anything is reported.
            if (AddressAt(link, w.write.word, o) == w.write.word) {
                out.notes += "address: " + r.message + "; the module answers at address " +
                             std::to_string(w.write.word) + ", as written\n";
            } else {
                const bool stayed = AddressAt(link, station, o).has_value();
                return fail(
                    StatusOf(r),
                    "address: " + r.message +
                        (stayed ? "; the module still answers at address " + std::to_string(station)
                                : "; the module answers neither at address " +
                                      std::to_string(station) + " nor at " +
                                      std::to_string(w.write.word)) +
                        (i > 0 ? "; " + WrittenSoFar(writes, i) : std::string()));
            }
        } else if (r.status != ExchangeResult::Ok) {
            // The frame went out; whether the module took it is unknown.
            if (StopAsked())
                return fail(kStopped, "stopped; " + WrittenSoFar(writes, i) + " (" + w.value->name +
                                          " was sent, its answer not awaited)");
            return fail(StatusOf(r),
                        std::string(w.value->name) + ": " + r.message +
                            (writes.size() > 1 ? "; " + WrittenSoFar(writes, i) : std::string()));
        }
        if (IsAddress(w.value))
            station = w.write.word;
        else if (w.value->lineSetting)
            atRestart = true;
        auto words = ReadWords(link, station, o, {w.value});
        if (!words) {
            Failure failure = words.failure();
            if (StopAsked()) {
                failure.status = kStopped;
                failure.message += (failure.message.empty() ? "" : "\n") +
                                   std::string("stopped; ") + WrittenSoFar(writes, i + 1);
            }
            out.status = failure;
            return out;
        }
        const std::uint16_t back = (*words)[w.write.address];
        out.rows.emplace_back(w.value, DecodeWord(*w.value, back, o));
        if (back != w.write.word)
            return fail(kMismatch, std::string(w.value->name) + " reads back as " +
                                       out.rows.back().second.text +
                                       " after the write: the module did not take it");
    }
    if (atRestart)
        out.notes += "the baud rate, parity and stop bits take effect at the module's next "
                     "restart (tm60ctl restart)\n";
    return out;
}

// At the command's edge: the values read back, the notes, the failure.
int Finish(const Options& o, const WriteOutcome& w) {
    if (w.status || !w.rows.empty())
        Print(o, w.rows);
    Report(Failure{kDone, w.notes});
    return Report(w.status);
}

int Write(const Options& o) {
    std::vector<PlannedWrite> writes;
    std::string refused;
    // Writes go to the plain registers whatever --fine says.
    Options plain = o;
    plain.fine = false;
    for (const std::string& a : o.args) {
        const auto eq = a.find('=');
        if (eq == std::string::npos) {
            refused += "\"" + a + "\" is not NAME=VALUE\n";
            continue;
        }
        const std::string name = a.substr(0, eq);
        const ValueInfo* v = protocol::ValueNamed(name);
        if (!v) {
            refused += "unknown value \"" + name + "\"; tm60ctl names lists them\n";
            continue;
        }
        if (const std::string fault = CheckModel(plain, *v); !fault.empty()) {
            refused += fault + "\n";
            continue;
        }
        if (std::any_of(writes.begin(), writes.end(),
                        [v](const PlannedWrite& w) { return w.value == v; })) {
            refused += name + " is given twice\n";
            continue;
        }
        std::string error;
        const auto w = protocol::EncodeValue(*v, a.substr(eq + 1), o.address, o.modelIndex, error);
        if (!w || !(error = OutOfReach(o, *v, w->word)).empty()) {
            refused += error + "\n";
            continue;
        }
        writes.push_back({v, *w});
    }
    if (!refused.empty())
        return Report(Failure{kUsage, refused + "nothing was written"});
    if (const Status free = AddressFree(o, writes); !free)
        return Report(free);
    return Finish(o, WriteAndVerify(o, std::move(writes)));
}

int Restart(const Options& o) {
    const char* what = "restart";
    const CodeInUse code = FirmwareCodesInUse(o).restart;
    protocol::WriteInput in;
    in.station = static_cast<std::uint8_t>(o.address);
    const protocol::WritePlan plan = protocol::PlanWrite(
        protocol::WriteOf("restart"), in, {code.code, protocol::kDefaultCommResetCode});
    auto link = OpenLine(o);
    if (!link)
        return Report(link.failure());
    const ExchangeResult r = (*link)->Exchange(plan.request);
    if (r.status != ExchangeResult::Ok)
        return Report(
            Failure{StatusOf(r), std::string(what) + ": " + r.message + CodeHint(r, code, what)});
    Out(o.json ? std::string("{\"restarted\":true}\n") : std::string("restarted\n"));
    return kDone;
}

std::string ReadText(const std::string& file, std::string& error) {
    if (file == "-") {
        std::ostringstream s;
        s << std::cin.rdbuf();
        return s.str();
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file;
        return {};
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int BackupCommand(const Options& o) {
    const std::string& file = o.args.front();
    if (file != "-" && !o.force && std::filesystem::exists(FilePath(file)) && !IsStreamFile(file))
        return Report(
            Failure{kUsage, file + " exists; add --force to replace it, or give another file"});
    auto values = ChooseValues(o, {}, true);
    if (!values)
        return Report(values.failure());
    // Without a model, a backup would lose the settings whose register it decides.
    if (o.modelIndex < 0)
        for (const ValueInfo& v : protocol::Values())
            if (v.writable() && DependsOnModel(v, false))
                return Report(Failure{kUsage, NeedsModel(v)});
    auto link = OpenLine(o);
    if (!link)
        return Report(link.failure());
    const ValueInfo* id = protocol::ValueNamed("id");
    ValueList all = *values;
    all.push_back(id);
    const auto rows = ReadValues(**link, o.address, o, all);
    if (!rows)
        return Report(rows.failure());
    json doc;
    doc["format"] = kBackupFormat;
    doc["model"] = o.modelIndex >= 0 ? json(ModelLetter(o.modelIndex)) : json(nullptr);
    json settings = json::object();
    for (const auto& [v, r] : *rows) {
        if (v == id)
            doc["id"] = JsonOf(r);
        else
            settings[v->name] = JsonOf(r);
    }
    doc["settings"] = settings;
    const std::string text = doc.dump(2) + "\n";
    if (file == "-") {
        Out(text);
        return kDone;
    }
    if (!WriteFileAtomically(file, text))
        return kOutputFailed;
    ErrorPrintf("tm60ctl: %zu settings saved to %s\n", settings.size(), file.c_str());
    return kDone;
}

// A backup file checked whole against the model: the writes that restore it, in file
// order, and the ID it was saved from. A file without a model takes o's model from the
// backup.
struct BackupPlan {
    std::vector<PlannedWrite> writes;
    std::optional<long long> savedId;
};
Result<BackupPlan> PlanBackup(Options& o) {
    const std::string& file = o.args.front();
    std::string error;
    const std::string text = ReadText(file, error);
    if (!error.empty())
        return Failure{kUsage, error};
    const auto backup = ParseBackup(text, error);
    if (!backup)
        return Failure{kUsage, file + ": " + error + "; nothing was written"};
    if (o.modelIndex >= 0 && backup->modelIndex >= 0 && o.modelIndex != backup->modelIndex)
        return Failure{kUsage, file + ": the backup is of a " + ModelName(backup->modelIndex) +
                                   ", not a " + ModelName(o.modelIndex) + "; nothing was written"};
    if (backup->settings.empty())
        return Failure{kUsage, file + ": line " + std::to_string(LineOfKey(text, "settings")) +
                                   ": \"settings\" is empty; nothing was written"};
    BackupPlan plan;
    plan.savedId = backup->id;
    if (o.modelIndex < 0)
        o.modelIndex = backup->modelIndex;
    Options plain = o;
    plain.fine = false;
    std::vector<PlannedWrite>& writes = plan.writes;
    for (const auto& [name, value] : backup->settings) {
        const ValueInfo* v = protocol::ValueNamed(name);
        if (v->lineSetting && !o.lineSettings)
            continue;
        const std::string line = "line " + std::to_string(LineOfKey(text, name)) + ": ";
        if (const std::string fault = CheckModel(plain, *v); !fault.empty())
            return Failure{kUsage, file + ": " + line + fault + "; nothing was written"};
        // A code the tool has no name for, as backup saved it: the module's own word.
        if (const auto code = UnnamedCodeText(value); code && v->type == protocol::Type::Code) {
            writes.push_back({v,
                              protocol::EncodeWord(*v, static_cast<std::uint16_t>(*code), o.address,
                                                   o.modelIndex),
                              true});
            continue;
        }
        const auto w = protocol::EncodeValue(*v, value, o.address, o.modelIndex, error);
        if (!w || !(error = OutOfReach(o, *v, w->word)).empty())
            return Failure{kUsage, file + ": " + line + error + "; nothing was written"};
        writes.push_back({v, *w});
    }
    if (writes.empty())
        return Failure{kUsage, file + ": it holds only the address and line settings, which need "
                                      "--line-settings; nothing was written"};
    return plan;
}

// A code without a name means something only to the module it was read from: written
// back to that module alone, known by its ID.
Status SameModuleForCodes(const Options& o, const std::vector<PlannedWrite>& writes,
                          std::optional<long long> savedId) {
    const auto unnamed = std::find_if(writes.begin(), writes.end(),
                                      [](const PlannedWrite& w) { return w.unnamedCode; });
    if (unnamed == writes.end())
        return {};
    const std::string what = o.args.front() + ": " + unnamed->value->name + " holds code " +
                             std::to_string(unnamed->write.word) +
                             ", which tm60ctl has no name for; it is written back only to the "
                             "module it was saved from";
    if (!savedId)
        return Failure{kUsage, what + ", and the backup names no ID; nothing was written"};
    auto link = OpenLine(o);
    if (!link)
        return link.failure();
    const auto rows = ReadValues(**link, o.address, o, {protocol::ValueNamed("id")});
    if (!rows)
        return rows.failure();
    if (rows->front().second.integer != *savedId)
        return Failure{kUsage, what + " (ID " + std::to_string(*savedId) + "), not to ID " +
                                   std::to_string(rows->front().second.integer) +
                                   "; nothing was written"};
    return {};
}

int Restore(const Options& given) {
    Options o = given;
    auto plan = PlanBackup(o);
    if (!plan)
        return Report(plan.failure());
    if (const Status same = SameModuleForCodes(o, plan->writes, plan->savedId); !same)
        return Report(same);
    if (const Status free = AddressFree(o, plan->writes); !free)
        return Report(free);
    return Finish(o, WriteAndVerify(o, std::move(plan->writes)));
}

// Compares the module's settings with a backup's; writes nothing.
int Verify(const Options& given) {
    Options o = given;
    const auto plan = PlanBackup(o);
    if (!plan)
        return Report(plan.failure());
    const std::vector<PlannedWrite>& writes = plan->writes;
    ValueList values;
    for (const PlannedWrite& w : writes)
        values.push_back(w.value);
    auto link = OpenLine(o);
    if (!link)
        return Report(link.failure());
    Options plain = o;
    plain.fine = false;
    auto read = ReadWords(**link, o.address, plain, values);
    if (!read)
        return Report(read.failure());
    Words& words = *read;
    json differences = json::object();
    std::vector<std::vector<std::string>> table;
    for (const PlannedWrite& w : writes) {
        const std::uint16_t have = words[w.write.address];
        if (have == w.write.word)
            continue;
        const auto module = DecodeWord(*w.value, have, plain);
        const auto backup = DecodeWord(*w.value, w.write.word, plain);
        differences[w.value->name] = {{"module", JsonOf(module)}, {"backup", JsonOf(backup)}};
        const auto withUnit = [&](const protocol::Reading& r) {
            return *w.value->unit && r.kind != protocol::Reading::Undecoded
                       ? r.text + " " + w.value->unit
                       : r.text;
        };
        table.push_back(
            {w.value->name, "module " + withUnit(module), "backup " + withUnit(backup)});
    }
    if (o.json) {
        Out(differences.dump() + "\n");
    } else {
        std::size_t nameWidth = 0, moduleWidth = 0;
        for (const auto& row : table) {
            nameWidth = std::max(nameWidth, TextWidth(row[0]));
            moduleWidth = std::max(moduleWidth, TextWidth(row[1]));
        }
        for (const auto& row : table)
            Out(Padded(row[0], nameWidth + 2) + Padded(row[1], moduleWidth + 2) + row[2] + "\n");
    }
    if (table.empty()) {
        ErrorPrintf("tm60ctl: the module's %zu settings are those of %s\n", writes.size(),
                    o.args.front().c_str());
        return kDone;
    }
    ErrorPrintf("tm60ctl: %zu of %zu settings differ from %s\n", table.size(), writes.size(),
                o.args.front().c_str());
    return kMismatch;
}
std::string Hex4(std::uint16_t a) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", a);
    return buf;
}

// The part of a range text that holds for a model: "-327.68..327.67; P, K: -3276.8..3276.7"
// is the first for N, D and H, the second for P and K; without a model, all of it.
std::string ModelRange(const std::string& text, int modelIndex) {
    if (modelIndex < 0 || text.find("; ") == std::string::npos)
        return text;
    std::string chosen = text.substr(0, text.find("; "));
    for (std::size_t at = text.find("; "); at != std::string::npos; at = text.find("; ", at + 2)) {
        const std::string part = text.substr(at + 2, text.find("; ", at + 2) - at - 2);
        const auto colon = part.find(": ");
        if (colon != std::string::npos &&
            part.substr(0, colon).find(ModelLetter(modelIndex)) != std::string::npos)
            chosen = part.substr(colon + 2);
    }
    return chosen;
}

// "a..b" as two numbers, whole ones as whole numbers; false when the text is not that.
bool AddBounds(json& entry, const std::string& text) {
    const auto dots = text.find("..");
    if (dots == std::string::npos)
        return false;
    json bounds[2];
    const std::string parts[2] = {text.substr(0, dots), text.substr(dots + 2)};
    for (int i = 0; i < 2; ++i) {
        char* end = nullptr;
        const double d = std::strtod(parts[i].c_str(), &end);
        if (end == parts[i].c_str() || *end != '\0')
            return false;
        bounds[i] =
            parts[i].find('.') == std::string::npos ? json(static_cast<long long>(d)) : json(d);
    }
    entry["min"] = bounds[0];
    entry["max"] = bounds[1];
    return true;
}

// A value's bounds or list in JSON for `names`: "min" and "max" as numbers, or "values"
// as an array (for the sensor without a model: an array for each model).
void AddRange(json& entry, const ValueInfo& v, int modelIndex) {
    const auto list = [&](int model) {
        json values = json::array();
        if (v.codes == protocol::Codes::Baud) {
            for (int rate : protocol::ModuleRates())
                values.push_back(rate);
            return values;
        }
        std::string text = protocol::RangeText(v, model);
        for (std::size_t at = 0; at <= text.size();) {
            const auto comma = text.find(", ", at);
            values.push_back(text.substr(at, comma == std::string::npos ? comma : comma - at));
            if (comma == std::string::npos)
                break;
            at = comma + 2;
        }
        return values;
    };
    if (v.codes == protocol::Codes::Sensor && modelIndex < 0) {
        json byModel = json::object();
        for (int m = 0; m < protocol::kModelCount; ++m)
            if (protocol::OfferedBy(v, m, false))
                byModel[ModelLetter(m)] = list(m);
        entry["values"] = byModel;
    } else if (v.codes != protocol::Codes::None) {
        entry["values"] = list(modelIndex);
    } else if (!AddBounds(entry, ModelRange(protocol::RangeText(v, modelIndex),
                                            modelIndex < 0 ? protocol::kModelN : modelIndex))) {
        const int model = modelIndex < 0 ? protocol::kModelN : modelIndex;
        const double scale = protocol::RegisterOf(v, model, false).scale;
        const bool isSigned = v.type == protocol::Type::Signed;
        entry["min"] = (isSigned ? -32768 : 0) / scale;
        entry["max"] = (isSigned ? 32767 : 65535) / scale;
    }
}

int Names(const Options& o) {
    json out = json::array();
    std::vector<std::vector<std::string>> table{
        {"name", "register", "unit", "range", "models", "access"}};
    // With -m: that model's values at that model's registers.
    const int model = o.modelIndex;
    for (const ValueInfo& v : protocol::Values()) {
        std::string models;
        json modelList = json::array();
        for (int m = 0; m < protocol::kModelCount; ++m)
            if (protocol::OfferedBy(v, m, false) || protocol::OfferedBy(v, m, true)) {
                models += ModelLetter(m);
                modelList.push_back(ModelLetter(m));
            }
        if (model >= 0 && !protocol::OfferedBy(v, model, false) &&
            !protocol::OfferedBy(v, model, true))
            continue;
        const int shown = model >= 0 ? model : protocol::kModelN;
        const auto& plain = protocol::RegisterOf(v, shown, false);
        std::string reg = Hex4(plain.address);
        const auto& fine = protocol::RegisterOf(v, shown, true);
        const bool hasFine =
            fine.address != plain.address && (model < 0 || protocol::OfferedBy(v, model, true));
        if (hasFine)
            reg += ", " + Hex4(fine.address) + " --fine";
        json entry = {{"name", v.name}, {"register", plain.address}};
        if (hasFine)
            entry["fine-register"] = fine.address;
        if (model < 0) {
            const auto& coarse = protocol::RegisterOf(v, protocol::kModelP, false);
            if (coarse.address != plain.address) {
                reg += ", " + Hex4(coarse.address) + " P K";
                json byModel = json::object();
                for (int m = 0; m < protocol::kModelCount; ++m)
                    byModel[ModelLetter(m)] = protocol::RegisterOf(v, m, false).address;
                entry["registers"] = byModel;
            }
        }
        const std::string access = v.writable() ? "read/write" : "read";
        const std::string range = ModelRange(protocol::RangeText(v, model), model);
        table.push_back({v.name, reg, v.unit, range, models, access});
        entry["unit"] = v.unit;
        AddRange(entry, v, model);
        entry["models"] = modelList;
        entry["writable"] = v.writable();
        out.push_back(entry);
    }
    if (o.json) {
        Out(out.dump() + "\n");
        return kDone;
    }
    const CodesInUse codes = FirmwareCodesInUse(o);
    // Columns by what a terminal shows: °C and Ω take one column each.
    std::vector<std::size_t> widths(table.front().size(), 0);
    for (const auto& row : table)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], TextWidth(row[c]));
    for (const auto& row : table) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? Padded(row[c], widths[c] + 2) : row[c];
        Out(line + "\n");
    }
    Out("\ncommand     register  code    from\n");
    for (const auto& [name, row, c] : {std::tuple{"restart", "restart", codes.restart},
                                       std::tuple{"reset-comm", "comm-reset", codes.commReset}})
        Out(std::string(name) + std::string(12 - std::strlen(name), ' ') +
            Hex4(protocol::Row(protocol::Id(row)).plain.address) + "    " +
            protocol::CodeWordText(c.code) + "  " + c.from + "\n");
    return kDone;
}

int Dispatch(const Options& o) {
    if (o.command == "read")
        return Read(o);
    if (o.command == "write")
        return Write(o);
    if (o.command == "restart")
        return Restart(o);
    if (o.command == "reset-comm")
        return ResetComm(o);
    if (o.command == "backup")
        return BackupCommand(o);
    if (o.command == "restore")
        return Restore(o);
    if (o.command == "verify")
        return Verify(o);
    if (o.command == "names")
        return Names(o);
    if (o.command == "scan")
        return Scan(o);
    if (o.command == "raw")
        return Raw(o);
    if (o.command == "watch")
        return Watch(o);
    if (o.command == "provision")
        return Provision(o);
    Error("unknown command '" + o.command + "'");
    return kUsage;
}

} // namespace

int RunCommand(const Options& o) {
#ifdef TM60_SERVE
    // Before the signals are caught: until the program has replaced this one, a signal
    // ends it as any program.
    if (o.command == "serve")
        return RunServeProgram(o);
#endif
    // SIGINT and SIGTERM end every command; watch's and provision's normal stop is one.
    CatchStopSignals();
    const int status = Dispatch(o);
    if (StopAsked() && o.command != "watch" && o.command != "provision" && status != kOutputFailed)
        return kStopped;
    return status;
}

} // namespace cli
