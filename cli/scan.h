// tm60ctl scan: every port in parallel, each through its rates, parities and addresses.
#pragma once

#include "cli/options.h"

namespace cli {

int Scan(const Options& o);

} // namespace cli
