/*
 * Turns NAME=VALUE arguments into planned writes and hands them on only when every one passes.
 * Write parses, checks and encodes each assignment, collecting refusals as it goes, so one run
 * reports them together. After that comes the first use of the line: AddressFree, then
 * WriteAndVerify, whose outcome FinishWrite prints and turns into the exit status. AddWrite only
 * registers the command; parsing stores the action in the chosen command, to be run later.
 */
#include "cli/write.h"

#include "cli/exit_status.h"
#include "cli/planned_write.h"
#include "cli/value_io.h"
#include "cli/write_verify.h"
#include "protocol/values.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace cli {

namespace {

using protocol::ValueInfo;

struct WriteOptions {
    std::vector<std::string> assignments; // NAME=VALUE
    bool force = false;                   // a new address even when a module answers there
};

int Write(const Options& o, const WriteOptions& given) {
    std::vector<PlannedWrite> writes;
    std::string refused;
    // Writes go to the plain registers whatever --fine says.
    Options plain = o;
    plain.fine = false;
    for (const std::string& a : given.assignments) {
        // The first '=' splits the text, so any further '=' belongs to the value.
        const auto eq = a.find('=');
        if (eq == std::string::npos) {
            refused += "\"" + a + "\" is not NAME=VALUE\n";
            continue;
        }
        const std::string name = a.substr(0, eq);
        const ValueInfo* v = protocol::ValueNamed(name);
        if (!v) {
            refused += "unknown value \"" + name + "\"; tm60ctl names lists them\n";
            continue;
        }
        if (const std::string fault = CheckModel(plain, *v); !fault.empty()) {
            refused += fault + "\n";
            continue;
        }
        // Two names for the same table row count as a duplicate, as rows are compared by pointer.
        if (std::any_of(writes.begin(), writes.end(),
                        [v](const PlannedWrite& w) { return w.value == v; })) {
            refused += name + " is given twice\n";
            continue;
        }
        std::string error;
        const auto w = protocol::EncodeValue(*v, a.substr(eq + 1), o.address, o.modelIndex, error);
        // A failed encoding leaves its own message in error; otherwise OutOfReach overwrites it,
        // and empty text means the word is accepted.
        if (!w || !(error = OutOfReach(o, *v, w->word)).empty()) {
            refused += error + "\n";
            continue;
        }
        writes.push_back({v, *w});
    }
    if (!refused.empty())
        return Report(Failure{kUsage, refused + "nothing was written"});
    if (const Status free = AddressFree(o, writes, given.force); !free)
        return Report(free);
    return FinishWrite(o, WriteAndVerify(o, std::move(writes)));
}

} // namespace

void AddWrite(CLI::App& app, Command& chosen) {
    // Shared ownership keeps the option targets alive after this function returns, for the parser
    // and the stored action.
    auto w = std::make_shared<WriteOptions>();
    auto* sub =
        app.add_subcommand("write", "check every value first, then write, then read each one back");
    sub->add_option("assignments", w->assignments, "NAME=VALUE ...")->required();
    sub->add_flag("--force", w->force, "a new address even when a module answers there");
    sub->callback([w, &chosen] { chosen.run = [w](const Options& o) { return Write(o, *w); }; });
}

} // namespace cli
