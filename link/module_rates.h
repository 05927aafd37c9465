// The module's line rates, as options and messages name them.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Whether the module can be set to the rate (protocol::ModuleRates).
bool IsModuleRate(int rate);
// "600, 1200, ... 115200".
std::string RatesText();

} // namespace cli
