/*
 * Builds the sentence that tells how far a list of writes got. `done` must not exceed the list's
 * length; 0 gives "written: none" before the names left over.
 */
#include "cli/planned_write.h"

namespace cli {

std::string WrittenSoFar(const std::vector<PlannedWrite>& writes, std::size_t done) {
    std::string text = "written: ";
    for (std::size_t i = 0; i < done; ++i)
        text += (i ? ", " : "") + std::string(writes[i].value->name);
    if (done == 0)
        text += "none";
    if (done < writes.size()) {
        text += "; not written: ";
        for (std::size_t i = done; i < writes.size(); ++i)
            text += (i > done ? ", " : "") + std::string(writes[i].value->name);
    }
    return text;
}

} // namespace cli
