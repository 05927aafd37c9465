/*
 * Collects the baud rates of the protocol's code table into a sorted list, built once on first
 * use, and tells whether a rate is among them.
 */
#include "line_rate.h"

#include "register_table.h"

#include <algorithm>

namespace cli {

const std::vector<int>& ModuleRates() {
    static const std::vector<int> rates = [] {
        std::vector<int> r;
        const protocol::CodeTable codes = protocol::BaudCodes();
        // Code 0 is left out, as are codes without a rate.
        for (int code = 1; code < static_cast<int>(codes.size); ++code)
            if (code != protocol::kBaudCodeUnusable)
                if (const auto rate = protocol::RateOfBaudCode(code))
                    r.push_back(*rate);
        std::sort(r.begin(), r.end());
        return r;
    }();
    return rates;
}

bool IsModuleRate(int rate) {
    const auto& r = ModuleRates();
    return std::find(r.begin(), r.end(), rate) != r.end();
}

} // namespace cli
