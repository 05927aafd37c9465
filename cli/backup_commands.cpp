/*
 * Saves a module's settings as JSON and takes such a file back, to write it or to compare it.
 * Restore and Verify share PlanBackup, which turns the whole file into encoded register writes
 * before a line is opened, so a fault in the last entry is found while the module is still
 * untouched. Restore then passes two checks that may need the module, the ID for unnamed codes and
 * the free address, and writes. Verify reads the same registers and compares words. The Add
 * functions register the subcommands; parsing records which one to run, and it runs later with the
 * shared options.
 */
#include "cli/backup_commands.h"

#include "cli/backup.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/planned_write.h"
#include "cli/text_table.h"
#include "cli/value_io.h"
#include "cli/write_verify.h"
#include "link/modbus_link.h"
#include "protocol/values.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace cli {

namespace {

using json = nlohmann::ordered_json;
using protocol::ValueInfo;

// The file is a list of one, as --help has always shown it ("TEXT=[]").
struct BackupOptions {
    std::vector<std::string> file; // - for stdout
    bool force = false;            // replace an existing file
};

// restore's and verify's.
struct RestoreOptions {
    std::vector<std::string> file; // - for stdin
    bool lineSettings = false;     // also the address and line settings
    bool force = false;            // restore: a new address even when a module answers there
};

// Failure shows in error alone, so the caller must pass it in empty. An empty file is no failure
// here; ParseBackup refuses its text as not JSON. Binary mode hands over the bytes as they are
// stored.
std::string ReadText(const std::string& file, std::string& error) {
    if (file == "-") {
        std::ostringstream s;
        s << std::cin.rdbuf();
        return s.str();
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file;
        return {};
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The refusals that need no module come first, then the read, then the file. A failed read
// therefore returns before an existing file is touched, even with --force.
int BackupCommand(const Options& o, const BackupOptions& b) {
    // The option is required and expects one value, so front() exists; the same holds for
    // RestoreOptions.
    const std::string& file = b.file.front();
    if (file != "-" && !b.force && std::filesystem::exists(FilePath(file)) && !IsStreamFile(file))
        return Report(
            Failure{kUsage, file + " exists; add --force to replace it, or give another file"});
    auto values = ChooseValues(o, {}, true);
    if (!values)
        return Report(values.failure());
    // Without a model, a backup would lose the settings whose register it decides.
    if (o.modelIndex < 0)
        for (const ValueInfo& v : protocol::Values())
            if (v.writable() && DependsOnModel(v, false))
                return Report(Failure{kUsage, NeedsModel(v)});
    auto link = OpenLine(o);
    if (!link)
        return Report(link.failure());
    const ValueInfo* id = protocol::ValueNamed("id");
    ValueList all = *values;
    // The ID is read along with the settings and told apart below by its pointer. It gets a key of
    // its own, from which SameModuleForCodes later knows the module.
    all.push_back(id);
    const auto rows = ReadValues(**link, o.address, o, all);
    if (!rows)
        return Report(rows.failure());
    json doc;
    doc["format"] = kBackupFormat;
    // A model of -1 is saved as null, which Check reads back as none recorded. The ordered JSON
    // type keeps the keys as they are inserted: format, model, id, settings.
    doc["model"] = o.modelIndex >= 0 ? json(ModelLetter(o.modelIndex)) : json(nullptr);
    json settings = json::object();
    for (const auto& [v, r] : *rows) {
        if (v == id)
            doc["id"] = JsonOf(r);
        else
            settings[v->name] = JsonOf(r);
    }
    // Copied, not moved, because the message at the end still counts the settings; the ID is not
    // among them.
    doc["settings"] = settings;
    const std::string text = doc.dump(2) + "\n";
    if (file == "-") {
        Out(text);
        return kDone;
    }
    if (!WriteFileAtomically(file, text))
        return kOutputFailed;
    ErrorPrintf("tm60ctl: %zu settings saved to %s\n", settings.size(), file.c_str());
    return kDone;
}

// A backup file checked whole against the model: the writes that restore it, in file
// order, and the ID it was saved from. A file without a model takes o's model from the
// backup.
struct BackupPlan {
    std::vector<PlannedWrite> writes;
    std::optional<long long> savedId;
};
// Opens no line. It may set o.modelIndex, so a caller passes a copy of its options and uses that
// same copy for all that follows, or the words would be checked for one model and handled for
// another.
Result<BackupPlan> PlanBackup(Options& o, const RestoreOptions& r) {
    const std::string& file = r.file.front();
    std::string error;
    const std::string text = ReadText(file, error);
    if (!error.empty())
        return Failure{kUsage, error};
    const auto backup = ParseBackup(text, error);
    if (!backup)
        return Failure{kUsage, file + ": " + error + "; nothing was written"};
    // Refused when both models are known and differ. If one side is -1 the other decides, and if
    // both are, the model stays unknown and CheckModel judges each value on that basis.
    if (o.modelIndex >= 0 && backup->modelIndex >= 0 && o.modelIndex != backup->modelIndex)
        return Failure{kUsage, file + ": the backup is of a " + ModelName(backup->modelIndex) +
                                   ", not a " + ModelName(o.modelIndex) + "; nothing was written"};
    if (backup->settings.empty())
        return Failure{kUsage, file + ": line " + std::to_string(LineOfKey(text, "settings")) +
                                   ": \"settings\" is empty; nothing was written"};
    BackupPlan plan;
    plan.savedId = backup->id;
    if (o.modelIndex < 0)
        o.modelIndex = backup->modelIndex;
    // Copied after the model is settled, so that CheckModel sees it. With fine off, --fine has no
    // say in which settings a backup may hold.
    Options plain = o;
    plain.fine = false;
    std::vector<PlannedWrite>& writes = plan.writes;
    for (const auto& [name, value] : backup->settings) {
        // Not null: ParseBackup has refused names that are not in the table.
        const ValueInfo* v = protocol::ValueNamed(name);
        // Left out without a message, before any check of its value. If this leaves no writes at
        // all, the test after the loop says which option is needed.
        if (v->lineSetting && !r.lineSettings)
            continue;
        const std::string line = "line " + std::to_string(LineOfKey(text, name)) + ": ";
        if (const std::string fault = CheckModel(plain, *v); !fault.empty())
            return Failure{kUsage, file + ": " + line + fault + "; nothing was written"};
        // A code the tool has no name for, as backup saved it: the module's own word.
        if (const auto code = UnnamedCodeText(value); code && v->type == protocol::Type::Code) {
            // The last member marks the write as an unnamed code, which SameModuleForCodes looks
            // for. From {"code": 12} the text is "code 12" and the word is built from 12, without
            // the OutOfReach test. The same text for a value of another type goes on to
            // EncodeValue instead.
            writes.push_back({v,
                              protocol::EncodeWord(*v, static_cast<std::uint16_t>(*code), o.address,
                                                   o.modelIndex),
                              true});
            continue;
        }
        const auto w = protocol::EncodeValue(*v, value, o.address, o.modelIndex, error);
        // The order keeps the right message: when encoding fails, EncodeValue's error stands
        // because OutOfReach is not called. When it succeeds, error becomes OutOfReach's answer,
        // empty if the word is accepted.
        if (!w || !(error = OutOfReach(o, *v, w->word)).empty())
            return Failure{kUsage, file + ": " + line + error + "; nothing was written"};
        writes.push_back({v, *w});
    }
    // The file did hold settings, as tested above, so an empty list here means that each one was
    // skipped as a line setting.
    if (writes.empty())
        return Failure{kUsage, file + ": it holds only the address and line settings, which need "
                                      "--line-settings; nothing was written"};
    return plan;
}

// A code without a name means something only to the module it was read from: written
// back to that module alone, known by its ID.
Status SameModuleForCodes(const Options& o, const std::string& file,
                          const std::vector<PlannedWrite>& writes,
                          std::optional<long long> savedId) {
    // A backup in which every code has a name passes here without opening the line. Otherwise the
    // message names the first unnamed code, though the answer covers them all.
    const auto unnamed = std::find_if(writes.begin(), writes.end(),
                                      [](const PlannedWrite& w) { return w.unnamedCode; });
    if (unnamed == writes.end())
        return {};
    const std::string what = file + ": " + unnamed->value->name + " holds code " +
                             std::to_string(unnamed->write.word) +
                             ", which tm60ctl has no name for; it is written back only to the "
                             "module it was saved from";
    // Without a saved ID there is nothing to compare, so it is refused before the module is asked.
    if (!savedId)
        return Failure{kUsage, what + ", and the backup names no ID; nothing was written"};
    auto link = OpenLine(o);
    if (!link)
        return link.failure();
    const auto rows = ReadValues(**link, o.address, o, {protocol::ValueNamed("id")});
    if (!rows)
        return rows.failure();
    // One value was asked for, so the front row is the ID. A backup saved from ID 1001 passes on a
    // module that answers 1001 and is refused on one that answers 1002, before a write is made.
    if (rows->front().second.integer != *savedId)
        return Failure{kUsage, what + " (ID " + std::to_string(*savedId) + "), not to ID " +
                                   std::to_string(rows->front().second.integer) +
                                   "; nothing was written"};
    return {};
}

// The order is the protection: the file, then the module's identity, then the new address, and the
// writes last. Each step returns on failure, so none of the later ones runs.
int Restore(const Options& given, const RestoreOptions& r) {
    Options o = given;
    auto plan = PlanBackup(o, r);
    if (!plan)
        return Report(plan.failure());
    if (const Status same = SameModuleForCodes(o, r.file.front(), plan->writes, plan->savedId);
        !same)
        return Report(same);
    if (const Status free = AddressFree(o, plan->writes, r.force); !free)
        return Report(free);
    // The writes are moved out of the plan, so the plan must not be used after this.
    return FinishWrite(o, WriteAndVerify(o, std::move(plan->writes)));
}

// Compares the module's settings with a backup's; writes nothing.
int Verify(const Options& given, const RestoreOptions& r) {
    Options o = given;
    const auto plan = PlanBackup(o, r);
    if (!plan)
        return Report(plan.failure());
    const std::vector<PlannedWrite>& writes = plan->writes;
    ValueList values;
    for (const PlannedWrite& w : writes)
        values.push_back(w.value);
    auto link = OpenLine(o);
    if (!link)
        return Report(link.failure());
    // Fine is off here as in PlanBackup, so the words are read and decoded on the same terms as
    // those the plan was made with.
    Options plain = o;
    plain.fine = false;
    auto read = ReadWords(**link, o.address, plain, values);
    if (!read)
        return Report(read.failure());
    Words& words = *read;
    json differences = json::object();
    std::vector<std::vector<std::string>> table;
    for (const PlannedWrite& w : writes) {
        // Compares the raw register words, looked up by the address each write would go to. Two
        // spellings of one value in the file, such as 0.5 and 0.50, are no difference if they
        // encode to the same word.
        const std::uint16_t have = words[w.write.address];
        if (have == w.write.word)
            continue;
        const auto module = DecodeWord(*w.value, have, plain);
        const auto backup = DecodeWord(*w.value, w.write.word, plain);
        differences[w.value->name] = {{"module", JsonOf(module)}, {"backup", JsonOf(backup)}};
        // The unit is added when there is one, and not to a reading that could not be decoded,
        // whose text is no quantity.
        const auto withUnit = [&](const protocol::Reading& r) {
            return *w.value->unit && r.kind != protocol::Reading::Undecoded
                       ? r.text + " " + w.value->unit
                       : r.text;
        };
        // Filled with --json as well, because the closing message and the exit status depend on
        // the number of rows.
        table.push_back(
            {w.value->name, "module " + withUnit(module), "backup " + withUnit(backup)});
    }
    // With --json an object is printed even when nothing differs, as {}, so a program reading the
    // output gets valid JSON either way.
    if (o.json) {
        Out(differences.dump() + "\n");
    } else {
        std::size_t nameWidth = 0, moduleWidth = 0;
        for (const auto& row : table) {
            nameWidth = std::max(nameWidth, TextWidth(row[0]));
            moduleWidth = std::max(moduleWidth, TextWidth(row[1]));
        }
        // Names 3 and 7 wide give a first column of 9, the widest plus two spaces. The last column
        // is not padded, which leaves no trailing blanks.
        for (const auto& row : table)
            Out(Padded(row[0], nameWidth + 2) + Padded(row[1], moduleWidth + 2) + row[2] + "\n");
    }
    if (table.empty()) {
        ErrorPrintf("tm60ctl: the module's %zu settings are those of %s\n", writes.size(),
                    r.file.front().c_str());
        return kDone;
    }
    ErrorPrintf("tm60ctl: %zu of %zu settings differ from %s\n", table.size(), writes.size(),
                r.file.front().c_str());
    return kMismatch;
}

} // namespace

void AddBackup(CLI::App& app, Command& chosen) {
    // Shared, because the options must outlive this function: the parser fills them in later, and
    // the command reads them later still.
    auto b = std::make_shared<BackupOptions>();
    auto* sub = app.add_subcommand("backup", "the module's settings to a JSON file");
    sub->add_option("file", b->file, "the file, - for stdout")->required()->expected(1);
    sub->add_flag("--force", b->force, "replace an existing file");
    // The callback runs during parsing and just records the command, so options given after the
    // subcommand's name are known when it runs. It holds chosen by reference, so chosen must
    // outlive the parse.
    sub->callback(
        [b, &chosen] { chosen.run = [b](const Options& o) { return BackupCommand(o, *b); }; });
}

namespace {

// restore's and verify's file and --line-settings; the command runs `run` with them.
CLI::App* AddFromBackup(CLI::App& app, const char* name, const char* description,
                        const std::shared_ptr<RestoreOptions>& r, Command& chosen,
                        int (*run)(const Options&, const RestoreOptions&)) {
    auto* sub = app.add_subcommand(name, description);
    sub->add_option("file", r->file, "the backup file, - for stdin")->required()->expected(1);
    sub->add_flag("--line-settings", r->lineSettings,
                  "also the address, baud rate, parity and stop bits");
    // Copies the shared pointer and the function pointer into the command, so both subcommands
    // differ in nothing but the function they run.
    sub->callback(
        [r, run, &chosen] { chosen.run = [r, run](const Options& o) { return run(o, *r); }; });
    return sub;
}

} // namespace

void AddRestore(CLI::App& app, Command& chosen) {
    // Kept in a variable because --force, which restore alone has, binds to the same object that
    // AddFromBackup fills.
    auto r = std::make_shared<RestoreOptions>();
    AddFromBackup(app, "restore", "write a backup's settings, then verify them", r, chosen, Restore)
        ->add_flag("--force", r->force, "a new address even when a module answers there");
}

void AddVerify(CLI::App& app, Command& chosen) {
    // No --force is added here, so force stays false; Verify does not read it.
    AddFromBackup(app, "verify", "compare the module with a backup; writes nothing",
                  std::make_shared<RestoreOptions>(), chosen, Verify);
}

} // namespace cli
