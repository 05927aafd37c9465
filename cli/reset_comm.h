// tm60ctl reset-comm: the module back to 9600 8N1, address 1, which it takes only within
// 2 s of power-up; then what is true is found out rather than claimed.
#pragma once

#include "cli/options.h"

namespace cli {

int ResetComm(const Options& o);

} // namespace cli
