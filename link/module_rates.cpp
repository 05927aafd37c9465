/*
 * Checks a rate and lists the rates for messages, both from a fresh protocol::ModuleRates() call,
 * so the two agree.
 */
#include "link/module_rates.h"

#include "protocol/register_table.h"

#include <algorithm>

namespace cli {

bool IsModuleRate(int rate) {
    const std::vector<int> r = protocol::ModuleRates();
    return std::find(r.begin(), r.end(), rate) != r.end();
}

std::string RatesText() {
    std::string out;
    for (int rate : protocol::ModuleRates())
        out += (out.empty() ? "" : ", ") + std::to_string(rate);
    return out;
}

} // namespace cli
