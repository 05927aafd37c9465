// What write and restore share: the check that a new address is free, and the writes,
// each read back, with what they did for the command to print.
#pragma once

#include "cli/options.h"
#include "cli/planned_write.h"
#include "cli/result.h"
#include "cli/value_io.h"

#include <string>
#include <vector>

namespace cli {

// A new station address that another module of the line answers at is refused, unless
// `force`.
Status AddressFree(const Options& o, const std::vector<PlannedWrite>& writes, bool force);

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
WriteOutcome WriteAndVerify(const Options& o, std::vector<PlannedWrite> writes);

// At the command's edge: the values read back, the notes, the failure; the exit status.
int FinishWrite(const Options& o, const WriteOutcome& w);

} // namespace cli
