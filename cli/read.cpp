/*
 * Runs a read in four steps, choosing the values, opening the line, reading and printing, and
 * returns at the first step that fails.
 */
#include "cli/read.h"

#include "cli/exit_status.h"
#include "cli/value_io.h"
#include "cli/value_table.h"

#include <memory>
#include <string>
#include <vector>

namespace cli {

namespace {

struct ReadOptions {
    std::vector<std::string> names; // none: every value the model offers
};

int Read(const Options& o, const ReadOptions& r) {
    // Comes before the line is opened, so a failed choice costs no traffic.
    const auto values = ChooseValues(o, r.names, false);
    if (!values)
        return Report(values.failure());
    auto link = OpenLine(o);
    if (!link)
        return Report(link.failure());
    const auto rows = ReadValues(**link, o.address, o, *values);
    if (!rows)
        return Report(rows.failure());
    // Reached only with a complete result; a failed read prints no rows.
    PrintValues(o, *rows);
    return kDone;
}

} // namespace

void AddRead(CLI::App& app, Command& chosen) {
    // Shared with the callback, because parsing fills names after this function has returned.
    auto r = std::make_shared<ReadOptions>();
    auto* sub =
        app.add_subcommand("read", "print values; without names, every value the model offers");
    sub->add_option("names", r->names, "value names (see tm60ctl names)");
    sub->callback([r, &chosen] { chosen.run = [r](const Options& o) { return Read(o, *r); }; });
}

} // namespace cli
