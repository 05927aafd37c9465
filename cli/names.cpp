/*
 * Lists the protocol's values as an aligned table or as JSON. Names builds both in one pass over
 * protocol::Values, narrowed to one model if the options name one, and prints the form asked for;
 * AddRange supplies the bounds or lists of the JSON. The table is followed by the restart and
 * reset codes in use. AddNames only registers the subcommand: its callback notes Names in `chosen`
 * to be run later, without a port.
 */
#include "cli/names.h"

#include "cli/exit_status.h"
#include "cli/firmware_codes_in_use.h"
#include "cli/output.h"
#include "cli/text_table.h"
#include "protocol/values.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

namespace cli {

namespace {

using json = nlohmann::ordered_json;
using protocol::ValueInfo;

std::string Hex4(std::uint16_t a) {
    char buf[8];
    // Six characters and the null fit, as a 16-bit number has at most four hex digits: 10 gives
    // 0x000A.
    std::snprintf(buf, sizeof buf, "0x%04X", a);
    return buf;
}

// A value's bounds or list in JSON for `names`: "min" and "max" as numbers, or "values"
// as an array (for the sensor without a model: an array for each model).
void AddRange(json& entry, const ValueInfo& v, int modelIndex) {
    const auto list = [&](int model) {
        json values = json::array();
        // Baud rates go out as numbers, the other lists as names.
        if (v.codes == protocol::Codes::Baud) {
            for (int rate : protocol::ModuleRates())
                values.push_back(rate);
            return values;
        }
        for (const std::string& name : protocol::CodeNames(v, model))
            values.push_back(name);
        return values;
    };
    if (v.codes == protocol::Codes::Sensor && modelIndex < 0) {
        json byModel = json::object();
        // Models that do not offer the value get no key.
        for (int m = 0; m < protocol::kModelCount; ++m)
            if (protocol::OfferedBy(v, m, false))
                byModel[ModelLetter(m)] = list(m);
        entry["values"] = byModel;
    } else if (v.codes != protocol::Codes::None) {
        entry["values"] = list(modelIndex);
    } else if (const auto r = protocol::RangeOn(v, modelIndex)) {
        // Whole numbers as whole numbers.
        const auto number = [&](double x) {
            // With a scale of 1 a bound of 40 prints as 40; with another scale it stays a double
            // and prints as 40.0.
            return r->scale == 1 ? json(static_cast<long long>(x)) : json(x);
        };
        entry["min"] = number(r->low());
        entry["max"] = number(r->high());
    }
}

int Names(const Options& o) {
    json out = json::array();
    std::vector<std::vector<std::string>> table{
        {"name", "register", "unit", "range", "models", "access"}};
    // With -m: that model's values at that model's registers.
    const int model = o.modelIndex;
    // A value counts as offered by a model when it has it in plain or in fine form.
    for (const ValueInfo& v : protocol::Values()) {
        std::string models;
        json modelList = json::array();
        for (int m = 0; m < protocol::kModelCount; ++m)
            if (protocol::OfferedBy(v, m, false) || protocol::OfferedBy(v, m, true)) {
                models += ModelLetter(m);
                modelList.push_back(ModelLetter(m));
            }
        // Skipped before anything is added, so the table and the JSON hold the same values.
        if (model >= 0 && !protocol::OfferedBy(v, model, false) &&
            !protocol::OfferedBy(v, model, true))
            continue;
        // Without a model the registers of kModelN are shown, and differing ones are added below.
        const int shown = model >= 0 ? model : protocol::kModelN;
        const auto& plain = protocol::RegisterOf(v, shown, false);
        std::string reg = Hex4(plain.address);
        const auto& fine = protocol::RegisterOf(v, shown, true);
        // A fine register is listed only when its address differs from the plain one and, with a
        // model chosen, when that model offers the fine form.
        const bool hasFine =
            fine.address != plain.address && (model < 0 || protocol::OfferedBy(v, model, true));
        if (hasFine)
            reg += ", " + Hex4(fine.address) + " --fine";
        // ordered_json keeps the order in which keys are added, so the statements from here on set
        // the order of the output.
        json entry = {{"name", v.name}, {"register", plain.address}};
        if (hasFine)
            entry["fine-register"] = fine.address;
        if (model < 0) {
            // The table shows one address for P and K together, read from kModelP; the JSON gives
            // each model its own.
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
        const std::string range = protocol::RangeText(v, model);
        table.push_back({v.name, reg, v.unit, range, models, access});
        entry["unit"] = v.unit;
        AddRange(entry, v, model);
        entry["models"] = modelList;
        entry["writable"] = v.writable();
        out.push_back(entry);
    }
    // JSON output ends here, before the firmware codes are looked up, so a faulty setting for them
    // is not reported in this mode.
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
        // Two blanks part the columns; the last one is not padded, so padding adds no blanks at
        // the line's end.
        for (std::size_t c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? Padded(row[c], widths[c] + 2) : row[c];
        Out(line + "\n");
    }
    Out("\ncommand     register  code    from\n");
    // Each entry holds the command's name, the id of its protocol row, which can differ
    // (reset-comm is comm-reset there), and the code. Names are padded to 12 to stand under the
    // heading: restart gets 5 blanks, reset-comm 2. A name over 12 characters would make the
    // unsigned count wrap.
    for (const auto& [name, row, c] : {std::tuple{"restart", "restart", codes.restart},
                                       std::tuple{"reset-comm", "comm-reset", codes.commReset}})
        Out(std::string(name) + std::string(12 - std::strlen(name), ' ') +
            Hex4(protocol::Row(protocol::Id(row)).plain.address) + "    " +
            protocol::CodeWordText(c.code) + "  " + c.from + "\n");
    return kDone;
}

} // namespace

void AddNames(CLI::App& app, Command& chosen) {
    // The callback keeps a reference to `chosen`, which must therefore outlive the parsing.
    app.add_subcommand("names", "every value: name, register, unit, range, models, read/write")
        ->callback([&chosen] {
            chosen.run = Names;
            chosen.needsPort = false;
        });
}

} // namespace cli
