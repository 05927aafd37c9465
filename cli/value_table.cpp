/*
 * Sorts the rows into catalogue order, then prints them as one JSON object or as aligned lines.
 * Rows are compared by their value pointers, so these must point into the same catalogue.
 */
#include "cli/value_table.h"

#include "cli/output.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

namespace cli {

void PrintValues(const Options& o, std::vector<NamedValue> rows) {
    // The catalogue's order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (o.json) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto& [v, r] : rows)
            out[v->name] = JsonOf(r);
        Out(out.dump() + "\n");
        return;
    }
    // Widths are gathered in a first pass: with "ch1" and "offset1" the names fill 7 columns and
    // the values start after 9.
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
        // Only a value followed by a unit is padded; otherwise the line would end in spaces.
        if (unit)
            value.resize(valueWidth, ' ');
        Out(line + value + (unit ? std::string(" ") + v->unit : "") + "\n");
    }
}

} // namespace cli
