// Values as read and write print them: one line each, name, value and unit in columns,
// or one JSON object.
#pragma once

#include "cli/options.h"
#include "cli/value_io.h"

#include <vector>

namespace cli {

// In the catalogue's order.
void PrintValues(const Options& o, std::vector<NamedValue> rows);

} // namespace cli
