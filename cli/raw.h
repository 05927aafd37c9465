// tm60ctl raw: any holding register, read (03) or written (06) and read back, through
// the same line, lock and error paths as every other command.
#pragma once

#include "cli/options.h"

namespace cli {

// o.rawCommand is "read" (args: REGISTER [COUNT]) or "write" (args: REGISTER=WORD ...).
int Raw(const Options& o);

} // namespace cli
