/*
 * Carries out one tm60ctl command, from its options to its exit status. RunCommand catches the
 * stop signals and hands over to Dispatch, which picks the handler by the command's name. Handlers
 * that talk to the module here open the line, exchange words over it and turn them into rows of
 * value and reading. Writing has two stages: Write and Restore first build a complete list of
 * planned writes and refuse it whole on any fault, then WriteAndVerify sends and reads back one
 * value at a time. Restore and Verify plan through the same PlanBackup, so both judge a backup
 * file by the same rules.
 */
#include "cli/commands.h"

#include "cli/backup.h"
#include "cli/exit_status.h"
#include "cli/firmware_codes_in_use.h"
#include "cli/modbus_link.h"
#include "cli/output.h"
#include "cli/planned_write.h"
#include "cli/provision.h"
#include "cli/raw.h"
#include "cli/reset_comm.h"
#include "cli/scan.h"
#include "cli/stop_signal.h"
#include "cli/text_table.h"
#ifdef TM60_SERVE
#include "cli/serve_program.h"
#endif
#include "cli/value_io.h"
#include "cli/watch.h"
#include "protocol/values.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <tuple>

namespace cli {

namespace {

using json = nlohmann::ordered_json;
using protocol::ValueInfo;

constexpr protocol::ValueId kAddress = protocol::Id("address");

// Compares the row's pointer, not its name: a copy of the catalogue's row would not match. Values
// must therefore be passed around as pointers into the catalogue.
bool IsAddress(const ValueInfo* v) {
    return v == &protocol::Row(kAddress);
}

// Takes the rows by value because it sorts them; the caller's own list keeps the order in which it
// was read or written. Sorting compares the pointers themselves, which gives the catalogue's order
// only while its rows lie in one array.
void Print(const Options& o, std::vector<ValueRow> rows) {
    // The catalogue's order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (o.json) {
        // ordered_json keeps insertion order, so the object's keys follow the sort above rather
        // than the alphabet.
        json out = json::object();
        for (const auto& [v, r] : rows)
            out[v->name] = JsonOf(r);
        Out(out.dump() + "\n");
        return;
    }
    // A first pass finds the widest name and value, since no line can be padded before all rows
    // have been seen.
    std::size_t nameWidth = 0, valueWidth = 0;
    for (const auto& [v, r] : rows) {
        nameWidth = std::max(nameWidth, std::string(v->name).size());
        valueWidth = std::max(valueWidth, r.text.size());
    }
    for (const auto& [v, r] : rows) {
        std::string line = v->name;
        line.resize(nameWidth + 2, ' ');
        std::string value = r.text;
        // An empty unit string starts with the terminating zero and so counts as no unit. A sensor
        // error or an undecoded word is not a quantity, so no unit follows it.
        const bool unit = *v->unit && r.kind != protocol::Reading::SensorError &&
                          r.kind != protocol::Reading::Undecoded;
        // Only a value with a unit after it is padded, which lines the units up and leaves no
        // trailing blanks on the other lines.
        if (unit)
            value.resize(valueWidth, ' ');
        Out(line + value + (unit ? std::string(" ") + v->unit : "") + "\n");
    }
}

// Selects the values before opening the line, so a bad name is refused without touching the port.
// A failed read returns its status before Print, so stdout then gets no rows from here.
int Read(const Options& o) {
    std::vector<const ValueInfo*> values;
    if (!SelectValues(o, o.args, false, values))
        return kUsage;
    auto link = OpenLine(o);
    if (!link)
        return kNoAnswer;
    std::vector<ValueRow> rows;
    // The test relies on kDone being zero: any other status is a failure and is returned as it is.
    if (const int status = ReadValues(*link, o.address, o, values, rows))
        return status;
    Print(o, rows);
    return kDone;
}

// Whether a module answers at `address` on o's line.
bool AddressTaken(const Options& o, int address) {
    // Opens a link of its own, which goes out of scope on return, before WriteAndVerify opens the
    // line for the real work.
    std::string error;
    auto link = ModbusLink::Open(o, error);
    if (!link)
        return false; // the write reports the port
    std::map<std::uint16_t, std::uint16_t> words;
    ReadFailure quiet;
    // Anything but kNoAnswer counts as taken, not just a clean read: a module that answers with an
    // error still occupies the address.
    return ReadWords(*link, address, o, {protocol::ValueNamed("address")}, words, &quiet) !=
           kNoAnswer;
}

// A new station address that another module of the line answers at is refused, unless
// --force; false, with the message printed, then.
bool AddressFree(const Options& o, const std::vector<PlannedWrite>& writes) {
    // The order of the conditions keeps the line quiet unless a probe is needed. With the module
    // at 1, writing address=1 probes nothing, address=5 asks at station 5, and --force skips the
    // question.
    for (const PlannedWrite& w : writes)
        if (IsAddress(w.value) && w.write.word != o.address && !o.force &&
            AddressTaken(o, w.write.word)) {
            Error("address " + std::to_string(w.write.word) +
                  " is taken on this line (--force writes it all the same); nothing was written");
            return false;
        }
    return true;
}

// The address register as the module at `station` reads it; none when nothing answers.
std::optional<std::uint16_t> AddressAt(ModbusLink& link, int station, const Options& o) {
    // Uses the caller's open link, unlike AddressTaken, so it can be called in the middle of a
    // series of writes.
    std::map<std::uint16_t, std::uint16_t> words;
    ReadFailure quiet;
    const ValueInfo* address = &protocol::Row(kAddress);
    // Any failure gives none, not silence alone, so the caller learns only whether a usable
    // address came back.
    if (ReadWords(link, station, o, {address}, words, &quiet) != kDone)
        return std::nullopt;
    return words[protocol::RegisterOf(*address, o.modelIndex, false).address];
}

// Writes the values, then reads each back; the station address is written last and read
// back at the new address. The line settings are read back too: the module holds the
// new code at once, though it takes effect only at the next restart.
int WriteAndVerify(const Options& o, std::vector<PlannedWrite> writes) {
    // Each request was encoded for the old station address, so one sent after the address change
    // would go to a station the module has left. The stable partition keeps the other writes in
    // the order given.
    std::stable_partition(writes.begin(), writes.end(),
                          [](const PlannedWrite& w) { return !IsAddress(w.value); });
    auto link = OpenLine(o);
    if (!link)
        return kNoAnswer;
    // The station at which read-backs are made: the old address until the address write has gone
    // through, the new one from then on.
    int station = o.address;
    std::vector<ValueRow> rows;
    bool atRestart = false;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const PlannedWrite& w = writes[i];
        // Checked between writes, so a stop never falls between a write and its read-back here.
        // Index i is also the number of writes already done, which WrittenSoFar reports.
        if (StopAsked()) {
            if (!rows.empty())
                Print(o, rows);
            Error("stopped; " + WrittenSoFar(writes, i));
            return kStopped;
        }
        const ExchangeResult r = link->Exchange(w.write.request);
        // Only a missing or garbled answer leaves the outcome of an address write open. Other
        // failures, and a stop asked meanwhile, go to the general branch below.
        if (r.status != ExchangeResult::Ok && IsAddress(w.value) && !StopAsked() &&
            (r.status == ExchangeResult::BadAnswer || r.status == ExchangeResult::NoAnswer)) {
            // The module may have taken the address though its echo was lost or garbled:
            // it is asked at the new address before anything is reported.
            if (AddressAt(*link, w.write.word, o) == w.write.word) {
                // No return here: the write counts as done, and control goes on to the read-back
                // at the new address like any acknowledged write.
                std::fprintf(stderr,
                             "tm60ctl: address: %s; the module answers at address %d, as "
                             "written\n",
                             r.message.c_str(), w.write.word);
            } else {
                if (!rows.empty())
                    Print(o, rows);
                // Asks at the old address too, so the message can tell a module that kept its
                // address from one found at neither. After a failed move from 1 to 5, the user
                // learns whether 1 still answers.
                const bool stayed = AddressAt(*link, station, o).has_value();
                Error("address: " + r.message +
                      (stayed
                           ? "; the module still answers at address " + std::to_string(station)
                           : "; the module answers neither at address " + std::to_string(station) +
                                 " nor at " + std::to_string(w.write.word)) +
                      (i > 0 ? "; " + WrittenSoFar(writes, i) : std::string()));
                return StatusOf(r);
            }
        } else if (r.status != ExchangeResult::Ok) {
            // The values already written and read back are printed before the error, so the user
            // sees what the module now holds. The remaining writes are not sent.
            if (!rows.empty())
                Print(o, rows);
            if (StopAsked()) {
                // The frame went out; whether the module took it is unknown.
                Error("stopped; " + WrittenSoFar(writes, i) + " (" + w.value->name +
                      " was sent, its answer not awaited)");
                return kStopped;
            }
            // With a single write there is nothing earlier to account for, so the list of what was
            // written is left out.
            Error(std::string(w.value->name) + ": " + r.message +
                  (writes.size() > 1 ? "; " + WrittenSoFar(writes, i) : std::string()));
            return StatusOf(r);
        }
        // Must come before the read-back: after an address write, the module answers only at the
        // new station.
        if (IsAddress(w.value))
            station = w.write.word;
        else if (w.value->lineSetting)
            atRestart = true;
        std::map<std::uint16_t, std::uint16_t> words;
        if (const int status = ReadWords(*link, station, o, {w.value}, words)) {
            if (!rows.empty())
                Print(o, rows);
            if (StopAsked()) {
                // Counts i + 1, not i: this write was accepted, and only its read-back is missing.
                Error("stopped; " + WrittenSoFar(writes, i + 1));
                return kStopped;
            }
            return status;
        }
        const std::uint16_t back = words[w.write.address];
        // Added before the comparison, so that on a mismatch the printed rows include the value
        // the module really holds and the message can quote its text.
        rows.emplace_back(w.value, DecodeWord(*w.value, back, o));
        if (back != w.write.word) {
            Print(o, rows);
            Error(std::string(w.value->name) + " reads back as " + rows.back().second.text +
                  " after the write: the module did not take it");
            // Ends at the first mismatch; writes later in the list, the address among them, are
            // not attempted.
            return kMismatch;
        }
    }
    Print(o, rows);
    if (atRestart)
        ErrorPrintf("tm60ctl: the baud rate, parity and stop bits take effect at the "
                    "module's next restart (tm60ctl restart)\n");
    return kDone;
}

// Checks every NAME=VALUE before anything is sent. A bad one prints its message and the loop goes
// on, so one run reports the faults of all arguments, and a single refusal stops the whole set.
int Write(const Options& o) {
    std::vector<PlannedWrite> writes;
    bool refused = false;
    // Writes go to the plain registers whatever --fine says.
    Options plain = o;
    plain.fine = false;
    for (const std::string& a : o.args) {
        // Splits at the first equals sign; any later one belongs to the value, so "a=b=c" is the
        // name "a" with the value "b=c".
        const auto eq = a.find('=');
        if (eq == std::string::npos) {
            Error("\"" + a + "\" is not NAME=VALUE");
            refused = true;
            continue;
        }
        const std::string name = a.substr(0, eq);
        const ValueInfo* v = protocol::ValueNamed(name);
        if (!v) {
            Error("unknown value \"" + name + "\"; tm60ctl names lists them");
            refused = true;
            continue;
        }
        if (const std::string fault = CheckModel(plain, *v); !fault.empty()) {
            Error(fault);
            refused = true;
            continue;
        }
        // Rows are compared by pointer. Of two values for one setting, neither can be taken as the
        // one meant, so the second is refused rather than left to win.
        if (std::any_of(writes.begin(), writes.end(),
                        [v](const PlannedWrite& w) { return w.value == v; })) {
            Error(name + " is given twice");
            refused = true;
            continue;
        }
        std::string error;
        const auto w = protocol::EncodeValue(*v, a.substr(eq + 1), o.address, o.modelIndex, error);
        // When encoding fails, error already holds the reason and the second test is skipped, so w
        // is not dereferenced. Otherwise error takes OutOfReach's answer, where an empty text
        // means the word is accepted.
        if (!w || !(error = OutOfReach(o, *v, w->word)).empty()) {
            Error(error);
            refused = true;
            continue;
        }
        writes.push_back({v, *w});
    }
    if (refused) {
        Error("nothing was written");
        return kUsage;
    }
    // Comes after the checks that need no line, so the port is opened for the probe only when
    // every argument is good.
    if (!AddressFree(o, writes))
        return kUsage;
    return WriteAndVerify(o, std::move(writes));
}

// Success rests on the module's answer to the write alone; nothing is read back afterwards.
int Restart(const Options& o) {
    const char* what = "restart";
    const CodeInUse code = FirmwareCodesInUse(o).restart;
    protocol::WriteInput in;
    in.station = static_cast<std::uint8_t>(o.address);
    const protocol::WritePlan plan = protocol::PlanWrite(
        protocol::WriteOf("restart"), in, {code.code, protocol::kDefaultCommResetCode});
    auto link = OpenLine(o);
    if (!link)
        return kNoAnswer;
    const ExchangeResult r = link->Exchange(plan.request);
    if (r.status != ExchangeResult::Ok) {
        // The code sent may not be the one this module's firmware expects, so the message gets a
        // hint built from the code in use.
        Error(std::string(what) + ": " + r.message + CodeHint(r, code, what));
        return StatusOf(r);
    }
    Out(o.json ? std::string("{\"restarted\":true}\n") : std::string("restarted\n"));
    return kDone;
}

// On success error is left untouched, so the caller must pass it in empty and test it afterwards.
// An empty text is not a failure by itself: an empty file gives one too.
std::string ReadText(const std::string& file, std::string& error) {
    if (file == "-") {
        std::ostringstream s;
        // Reads standard input to its end, so at a terminal it waits until the user closes the
        // input.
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

int BackupCommand(const Options& o) {
    const std::string& file = o.args.front();
    // An existing file needs --force, but standard output and stream files are exempt, as there is
    // no earlier backup in them to lose.
    if (file != "-" && !o.force && std::filesystem::exists(FilePath(file)) && !IsStreamFile(file)) {
        Error(file + " exists; add --force to replace it, or give another file");
        return kUsage;
    }
    std::vector<const ValueInfo*> values;
    SelectValues(o, {}, true, values);
    // Without a model, a backup would lose the settings whose register it decides.
    if (o.modelIndex < 0)
        for (const ValueInfo& v : protocol::Values())
            if (v.writable() && DependsOnModel(v, false)) {
                Error(NeedsModel(v));
                return kUsage;
            }
    auto link = OpenLine(o);
    if (!link)
        return kNoAnswer;
    const ValueInfo* id = protocol::ValueNamed("id");
    std::vector<ValueRow> rows;
    std::vector<const ValueInfo*> all = values;
    // The ID is read in the same pass as the settings but kept out of "settings": it tells which
    // module the backup came from and is not something to restore.
    all.push_back(id);
    if (const int status = ReadValues(*link, o.address, o, all, rows))
        return status;
    json doc;
    doc["format"] = kBackupFormat;
    // Null records that no model was given; PlanBackup then has no model to compare with.
    doc["model"] = o.modelIndex >= 0 ? json(ModelLetter(o.modelIndex)) : json(nullptr);
    json settings = json::object();
    for (const auto& [v, r] : rows) {
        if (v == id)
            doc["id"] = JsonOf(r);
        else
            settings[v->name] = JsonOf(r);
    }
    // Attached after the loop so that "id" comes before "settings" in the file, as ordered_json
    // writes keys in the order they were added.
    doc["settings"] = settings;
    // The text is complete before the file is touched, so a read that fails halfway leaves an
    // earlier backup as it was.
    const std::string text = doc.dump(2) + "\n";
    if (file == "-") {
        Out(text);
        return kDone;
    }
    if (!WriteFileAtomically(file, text))
        return kOutputFailed;
    // Goes to stderr, which keeps stdout free for results.
    ErrorPrintf("tm60ctl: %zu settings saved to %s\n", settings.size(), file.c_str());
    return kDone;
}

// A backup file checked whole against the model: the writes that restore it, in file
// order, and the ID it was saved from. None, with the message printed and `status` set,
// for a file that is refused.
std::optional<std::vector<PlannedWrite>> PlanBackup(Options& o, int& status,
                                                    std::optional<long long>* savedId = nullptr) {
    // Set to the refusal first, so each early return below already carries the right status; kDone
    // is set only once the whole plan stands.
    status = kUsage;
    const std::string& file = o.args.front();
    std::string error;
    const std::string text = ReadText(file, error);
    if (!error.empty()) {
        Error(error);
        return std::nullopt;
    }
    const auto backup = ParseBackup(text, error);
    if (!backup) {
        Error(file + ": " + error + "; nothing was written");
        return std::nullopt;
    }
    // Models are compared only when both are known; a backup without a model, or a command without
    // -m, passes here.
    if (o.modelIndex >= 0 && backup->modelIndex >= 0 && o.modelIndex != backup->modelIndex) {
        Error(file + ": the backup is of a " + ModelName(backup->modelIndex) + ", not a " +
              ModelName(o.modelIndex) + "; nothing was written");
        return std::nullopt;
    }
    if (backup->settings.empty()) {
        Error(file + ": line " + std::to_string(LineOfKey(text, "settings")) +
              ": \"settings\" is empty; nothing was written");
        return std::nullopt;
    }
    if (savedId)
        *savedId = backup->id;
    // Changes the caller's options on purpose: later reads and encodings need the model too, and
    // the backup supplies it when -m was not given. If neither names one, it stays negative.
    if (o.modelIndex < 0)
        o.modelIndex = backup->modelIndex;
    Options plain = o;
    plain.fine = false;
    std::vector<PlannedWrite> writes;
    for (const auto& [name, value] : backup->settings) {
        const ValueInfo* v = protocol::ValueNamed(name);
        // Skipped before any check, so without --line-settings a fault in one of these does not
        // refuse the file here.
        if (v->lineSetting && !o.lineSettings)
            continue;
        const std::string line = "line " + std::to_string(LineOfKey(text, name)) + ": ";
        if (const std::string fault = CheckModel(plain, *v); !fault.empty()) {
            Error(file + ": " + line + fault + "; nothing was written");
            return std::nullopt;
        }
        // A code the tool has no name for, as backup saved it: the module's own word.
        if (const auto code = UnnamedCodeText(value); code && v->type == protocol::Type::Code) {
            // The word is encoded as it stands, past EncodeValue and OutOfReach, which work from a
            // value's text. The final true marks the write as an unnamed code, which
            // SameModuleForCodes looks for before a restore.
            writes.push_back({v,
                              protocol::EncodeWord(*v, static_cast<std::uint16_t>(*code), o.address,
                                                   o.modelIndex),
                              true});
            continue;
        }
        const auto w = protocol::EncodeValue(*v, value, o.address, o.modelIndex, error);
        if (!w || !(error = OutOfReach(o, *v, w->word)).empty()) {
            Error(file + ": " + line + error + "; nothing was written");
            return std::nullopt;
        }
        writes.push_back({v, *w});
    }
    if (writes.empty()) {
        Error(file + ": it holds only the address and line settings, which need "
                     "--line-settings; nothing was written");
        return std::nullopt;
    }
    status = kDone;
    return writes;
}

// A code without a name means something only to the module it was read from: written
// back to that module alone, known by its ID. kDone, or the status with the refusal
// printed.
int SameModuleForCodes(const Options& o, const std::vector<PlannedWrite>& writes,
                       std::optional<long long> savedId) {
    // The first unnamed code is enough to require the ID check; the message names that one even if
    // there are more.
    const auto unnamed = std::find_if(writes.begin(), writes.end(),
                                      [](const PlannedWrite& w) { return w.unnamedCode; });
    if (unnamed == writes.end())
        return kDone;
    const std::string what = o.args.front() + ": " + unnamed->value->name + " holds code " +
                             std::to_string(unnamed->write.word) +
                             ", which tm60ctl has no name for; it is written back only to the "
                             "module it was saved from";
    if (!savedId) {
        Error(what + ", and the backup names no ID; nothing was written");
        return kUsage;
    }
    auto link = OpenLine(o);
    if (!link)
        return kNoAnswer;
    std::vector<ValueRow> rows;
    if (const int status = ReadValues(*link, o.address, o, {protocol::ValueNamed("id")}, rows))
        return status;
    // The ID is the only value asked for, so the front row is the ID.
    if (rows.front().second.integer != *savedId) {
        Error(what + " (ID " + std::to_string(*savedId) + "), not to ID " +
              std::to_string(rows.front().second.integer) + "; nothing was written");
        return kUsage;
    }
    return kDone;
}

// Works on a copy of the options because PlanBackup may fill in the model. The file is checked
// first, then the module's identity where unnamed codes need it, then the new address; only after
// these does WriteAndVerify change anything.
int Restore(const Options& given) {
    Options o = given;
    int status = kDone;
    std::optional<long long> savedId;
    auto writes = PlanBackup(o, status, &savedId);
    if (!writes)
        return status;
    if (const int same = SameModuleForCodes(o, *writes, savedId))
        return same;
    if (!AddressFree(o, *writes))
        return kUsage;
    return WriteAndVerify(o, std::move(*writes));
}

// Compares the module's settings with a backup's; writes nothing.
int Verify(const Options& given) {
    // Copied for the same reason as in Restore. No ID check is made: a backup may be compared with
    // any module.
    Options o = given;
    int status = kDone;
    const auto writes = PlanBackup(o, status);
    if (!writes)
        return status;
    std::vector<const ValueInfo*> values;
    for (const PlannedWrite& w : *writes)
        values.push_back(w.value);
    auto link = OpenLine(o);
    if (!link)
        return kNoAnswer;
    Options plain = o;
    plain.fine = false;
    std::map<std::uint16_t, std::uint16_t> words;
    // Reads all the planned values in one call before comparing, so a failed read gives no partial
    // list of differences.
    if (const int read = ReadWords(*link, o.address, plain, values, words))
        return read;
    json differences = json::object();
    std::vector<std::vector<std::string>> table;
    for (const PlannedWrite& w : *writes) {
        const std::uint16_t have = words[w.write.address];
        // Compares the raw register words, not their texts; decoding is needed only for the values
        // that differ.
        if (have == w.write.word)
            continue;
        const auto module = DecodeWord(*w.value, have, plain);
        const auto backup = DecodeWord(*w.value, w.write.word, plain);
        differences[w.value->name] = {{"module", JsonOf(module)}, {"backup", JsonOf(backup)}};
        const auto withUnit = [&](const protocol::Reading& r) {
            return *w.value->unit && r.kind != protocol::Reading::Undecoded
                       ? r.text + " " + w.value->unit
                       : r.text;
        };
        table.push_back(
            {w.value->name, "module " + withUnit(module), "backup " + withUnit(backup)});
    }
    if (o.json) {
        Out(differences.dump() + "\n");
    } else {
        // Widths come from TextWidth rather than the byte count, because units such as °C take
        // more bytes than columns. The last column needs no padding.
        std::size_t nameWidth = 0, moduleWidth = 0;
        for (const auto& row : table) {
            nameWidth = std::max(nameWidth, TextWidth(row[0]));
            moduleWidth = std::max(moduleWidth, TextWidth(row[1]));
        }
        for (const auto& row : table)
            Out(Padded(row[0], nameWidth + 2) + Padded(row[1], moduleWidth + 2) + row[2] + "\n");
    }
    // The summary goes to stderr and the exit status carries the result, so a script can tell
    // equal from different without parsing the output. With --json, equal settings print an empty
    // object.
    if (table.empty()) {
        ErrorPrintf("tm60ctl: the module's %zu settings are those of %s\n", writes->size(),
                    o.args.front().c_str());
        return kDone;
    }
    ErrorPrintf("tm60ctl: %zu of %zu settings differ from %s\n", table.size(), writes->size(),
                o.args.front().c_str());
    return kMismatch;
}

std::string Hex4(std::uint16_t a) {
    char buf[8];
    // The prefix, four digits and the terminating zero take 7 of the 8 bytes, and a 16-bit value
    // never needs more digits. For example, 26 gives 0x001A.
    std::snprintf(buf, sizeof buf, "0x%04X", a);
    return buf;
}

// A value's bounds or list in JSON for `names`: "min" and "max" as numbers, or "values"
// as an array (for the sensor without a model: an array for each model).
void AddRange(json& entry, const ValueInfo& v, int modelIndex) {
    // Baud rates go out as numbers, other codes by their names.
    const auto list = [&](int model) {
        json values = json::array();
        if (v.codes == protocol::Codes::Baud) {
            for (int rate : protocol::ModuleRates())
                values.push_back(rate);
            return values;
        }
        for (const std::string& name : protocol::CodeNames(v, model))
            values.push_back(name);
        return values;
    };
    if (v.codes == protocol::Codes::Sensor && modelIndex < 0) {
        json byModel = json::object();
        for (int m = 0; m < protocol::kModelCount; ++m)
            if (protocol::OfferedBy(v, m, false))
                byModel[ModelLetter(m)] = list(m);
        entry["values"] = byModel;
    } else if (v.codes != protocol::Codes::None) {
        entry["values"] = list(modelIndex);
    } else if (const auto r = protocol::RangeOn(v, modelIndex)) {
        // Whole numbers as whole numbers.
        const auto number = [&](double x) {
            // A scale of 1 means the value has no decimals. The cast makes JSON show 5 where a
            // double would show 5.0.
            return r->scale == 1 ? json(static_cast<long long>(x)) : json(x);
        };
        entry["min"] = number(r->low());
        entry["max"] = number(r->high());
    }
}

int Names(const Options& o) {
    json out = json::array();
    std::vector<std::vector<std::string>> table{
        {"name", "register", "unit", "range", "models", "access"}};
    // With -m: that model's values at that model's registers.
    const int model = o.modelIndex;
    for (const ValueInfo& v : protocol::Values()) {
        std::string models;
        json modelList = json::array();
        for (int m = 0; m < protocol::kModelCount; ++m)
            if (protocol::OfferedBy(v, m, false) || protocol::OfferedBy(v, m, true)) {
                models += ModelLetter(m);
                modelList.push_back(ModelLetter(m));
            }
        // Skips values the chosen model offers neither plainly nor with --fine; without -m, every
        // value is listed.
        if (model >= 0 && !protocol::OfferedBy(v, model, false) &&
            !protocol::OfferedBy(v, model, true))
            continue;
        // Without a model, model N's registers stand in the main column, and registers that differ
        // on other models are added further down.
        const int shown = model >= 0 ? model : protocol::kModelN;
        const auto& plain = protocol::RegisterOf(v, shown, false);
        std::string reg = Hex4(plain.address);
        const auto& fine = protocol::RegisterOf(v, shown, true);
        // The fine register is shown only where it differs from the plain one and, with -m, only
        // if that model offers it.
        const bool hasFine =
            fine.address != plain.address && (model < 0 || protocol::OfferedBy(v, model, true));
        if (hasFine)
            reg += ", " + Hex4(fine.address) + " --fine";
        json entry = {{"name", v.name}, {"register", plain.address}};
        if (hasFine)
            entry["fine-register"] = fine.address;
        if (model < 0) {
            // Model P stands for the group with other registers: the table adds its register
            // labelled "P K", while JSON gives the register model by model.
            const auto& coarse = protocol::RegisterOf(v, protocol::kModelP, false);
            if (coarse.address != plain.address) {
                reg += ", " + Hex4(coarse.address) + " P K";
                json byModel = json::object();
                for (int m = 0; m < protocol::kModelCount; ++m)
                    byModel[ModelLetter(m)] = protocol::RegisterOf(v, m, false).address;
                entry["registers"] = byModel;
            }
        }
        const std::string access = v.writable() ? "read/write" : "read";
        const std::string range = protocol::RangeText(v, model);
        table.push_back({v.name, reg, v.unit, range, models, access});
        entry["unit"] = v.unit;
        AddRange(entry, v, model);
        entry["models"] = modelList;
        entry["writable"] = v.writable();
        out.push_back(entry);
    }
    // JSON output ends here, so the table of command codes below is printed as text only.
    if (o.json) {
        Out(out.dump() + "\n");
        return kDone;
    }
    const CodesInUse codes = FirmwareCodesInUse(o);
    // Columns by what a terminal shows: °C and Ω take one column each.
    std::vector<std::size_t> widths(table.front().size(), 0);
    // The header is the table's first row, so a column is never narrower than its title.
    for (const auto& row : table)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], TextWidth(row[c]));
    for (const auto& row : table) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? Padded(row[c], widths[c] + 2) : row[c];
        Out(line + "\n");
    }
    Out("\ncommand     register  code    from\n");
    // Names are padded to 12 columns to match the header: "restart" gets 5 blanks, "reset-comm" 2.
    // A longer name must not exceed 12 characters, because the unsigned subtraction would wrap to
    // a huge count.
    for (const auto& [name, row, c] : {std::tuple{"restart", "restart", codes.restart},
                                       std::tuple{"reset-comm", "comm-reset", codes.commReset}})
        Out(std::string(name) + std::string(12 - std::strlen(name), ' ') +
            Hex4(protocol::Row(protocol::Id(row)).plain.address) + "    " +
            protocol::CodeWordText(c.code) + "  " + c.from + "\n");
    return kDone;
}

// Names must match exactly. In a build without TM60_SERVE, "serve" has no branch and ends as an
// unknown command.
int Dispatch(const Options& o) {
    if (o.command == "read")
        return Read(o);
    if (o.command == "write")
        return Write(o);
    if (o.command == "restart")
        return Restart(o);
    if (o.command == "reset-comm")
        return ResetComm(o);
    if (o.command == "backup")
        return BackupCommand(o);
    if (o.command == "restore")
        return Restore(o);
    if (o.command == "verify")
        return Verify(o);
    if (o.command == "names")
        return Names(o);
    if (o.command == "scan")
        return Scan(o);
    if (o.command == "raw")
        return Raw(o);
    if (o.command == "watch")
        return Watch(o);
    if (o.command == "provision")
        return Provision(o);
    Error("unknown command '" + o.command + "'");
    return kUsage;
}

} // namespace

int RunCommand(const Options& o) {
#ifdef TM60_SERVE
    // Before the signals are caught: until the program has replaced this one, a signal
    // ends it as any program.
    if (o.command == "serve")
        return RunServeProgram(o);
#endif
    // SIGINT and SIGTERM end every command; watch's and provision's normal stop is one.
    CatchStopSignals();
    const int status = Dispatch(o);
    // A stop overrides the command's own status: a read cut short may come back as kNoAnswer, yet
    // the caller should see kStopped. A failed output keeps its status, and watch and provision
    // keep theirs.
    if (StopAsked() && o.command != "watch" && o.command != "provision" && status != kOutputFailed)
        return kStopped;
    return status;
}

} // namespace cli
