// A value to write as a command planned it, and what a write that ended early tells of
// the values it covered.
#pragma once

#include "protocol/values.h"

#include <cstddef>
#include <string>
#include <vector>

namespace cli {

struct PlannedWrite {
    const protocol::ValueInfo* value;
    protocol::EncodedWrite write;
    bool unnamedCode = false; // a backup's code without a name, written back as it is
};

// "written: a, b; not written: c": the first `done` of `writes` reached the module.
std::string WrittenSoFar(const std::vector<PlannedWrite>& writes, std::size_t done);

} // namespace cli
