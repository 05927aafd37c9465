/*
 * Parses the arguments of raw read and raw write, runs the Modbus exchanges and prints register
 * and word pairs. Parsing the command line only stores a closure in the chosen command; that
 * closure does the work when it is called with the Options. Both commands check their arguments
 * before opening the line, so a usage error sends nothing to the module. Results go out through
 * Print, failures through Report, whose return value becomes the exit status.
 */
#include "cli/raw.h"

#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/value_io.h"
#include "link/modbus_link.h"
#include "link/stop_signal.h"
#include "protocol/request.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

namespace {

constexpr long kMaxCount = 125; // registers in one Modbus read

// Six characters and the terminator fit the 8 bytes for any 16-bit value: 40 gives 0x0028.
std::string Hex4(std::uint16_t n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", n);
    return buf;
}

// A register or a word: hex (0x0028) or decimal, 0 to 65535.
std::optional<std::uint16_t> ParseWord(const std::string& text) {
    // A bare "0x" is too short to count as hex; it is parsed as decimal, stops at the x and is
    // refused below.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    // strtoul would accept a sign and wrap a negative number round, so signs are refused first,
    // also after the prefix as in 0x-1.
    if (!*digits || *digits == '-' || *digits == '+')
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long n = std::strtoul(digits, &end, hex ? 16 : 10);
    if (*end != '\0' || errno != 0 || n > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(n);
}

// One line a register: register, decimal word, hex word; or one JSON object.
void Print(const Options& o, const std::vector<std::pair<std::uint16_t, std::uint16_t>>& regs) {
    if (o.json) {
        // ordered_json keeps insertion order, so the registers appear in the order of regs, as
        // they do in the text form.
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        for (const auto& [reg, word] : regs)
            j[Hex4(reg)] = word;
        Out(j.dump() + "\n");
        return;
    }
    for (const auto& [reg, word] : regs) {
        std::string number = std::to_string(word);
        // Five columns hold the longest word, 65535, so this pads and cuts nothing, and the hex
        // column lines up.
        number.resize(5, ' ');
        Out(Hex4(reg) + "  " + number + "  " + Hex4(word) + "\n");
    }
}

// Reads the whole block in one exchange. "0x0028 3" asks for registers 0x0028 to 0x002A; without
// COUNT one register is read.
int ReadRaw(const Options& o, const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2)
        return Report(Failure{kUsage, "raw read takes REGISTER [COUNT]"});
    const auto first = ParseWord(args[0]);
    if (!first)
        return Report(
            Failure{kUsage, "raw read: \"" + args[0] +
                                "\" is not a register (0 to 65535, or 0x0000 to 0xFFFF)"});
    long count = 1;
    if (args.size() == 2) {
        char* end = nullptr;
        count = std::strtol(args[1].c_str(), &end, 10);
        // The tests run left to right, so count is at most 125 when it is added to the first
        // register and the sum cannot overflow. The sum is the last register read: from 0xFFFF a
        // COUNT of 1 gives 65535 and passes, 2 gives 65536 and is refused.
        if (*end != '\0' || end == args[1].c_str() || count < 1 || count > kMaxCount ||
            *first + count - 1 > 0xFFFF)
            return Report(Failure{kUsage, "raw read: COUNT " + args[1] +
                                              " is not a whole number from 1 to " +
                                              std::to_string(kMaxCount) + " within the registers"});
    }
    auto opened = OpenLine(o);
    if (!opened)
        return Report(opened.failure());
    ModbusLink* link = opened->get();
    const ExchangeResult r = link->Exchange(protocol::ReadRequest(
        static_cast<std::uint8_t>(o.address), *first, static_cast<std::uint16_t>(count)));
    if (r.status != ExchangeResult::Ok)
        return Report(FailureOf(r));
    std::vector<std::pair<std::uint16_t, std::uint16_t>> regs;
    for (std::size_t k = 0; k < r.words.size(); ++k)
        regs.emplace_back(static_cast<std::uint16_t>(*first + k), r.words[k]);
    Print(o, regs);
    return kDone;
}

// Handles the registers one at a time in the order given, each written and then read back, and
// stops at the first failure or mismatch. Registers already written stay written; nothing is
// rolled back, which is why the failure messages list them.
int WriteRaw(const Options& o, const std::vector<std::string>& args) {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> writes;
    // Collects one line for each problem, so that a single run reports them together instead of
    // stopping at the first.
    std::string refused;
    for (const std::string& a : args) {
        // Splits at the first equals sign; in "0x28=1=2" the word text is "1=2", which ParseWord
        // refuses.
        const auto eq = a.find('=');
        const auto reg = eq == std::string::npos ? std::nullopt : ParseWord(a.substr(0, eq));
        const auto word = eq == std::string::npos ? std::nullopt : ParseWord(a.substr(eq + 1));
        if (!reg || !word) {
            refused += "raw write: \"" + a +
                       "\" is not REGISTER=WORD (each 0 to 65535 or 0x0000 to 0xFFFF)\n";
            continue;
        }
        // Compares parsed numbers, not text, so 0x28 and 40 count as the same register.
        for (const auto& w : writes)
            if (w.first == *reg)
                refused += "raw write: " + Hex4(*reg) + " is given twice\n";
        writes.emplace_back(*reg, *word);
    }
    if (!refused.empty() || writes.empty())
        return Report(Failure{kUsage, refused + "nothing was written"});
    auto opened = OpenLine(o);
    if (!opened)
        return Report(opened.failure());
    ModbusLink* link = opened->get();
    const auto station = static_cast<std::uint8_t>(o.address);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> back;
    // Names the first n registers of writes for a failure message, or "none" when n is 0.
    const auto written = [&](std::size_t n) {
        std::string list;
        for (std::size_t i = 0; i < n; ++i)
            list += (i ? ", " : "") + Hex4(writes[i].first);
        return "; written: " + (list.empty() ? std::string("none") : list);
    };
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const auto [reg, word] = writes[i];
        if (StopAsked()) {
            // Words already read back are printed before the failure is reported, so the output
            // still shows what was done.
            if (!back.empty())
                Print(o, back);
            return Report(Failure{kStopped, "stopped" + written(i)});
        }
        const ExchangeResult w = link->Exchange(protocol::WriteRequest(station, reg, word));
        if (w.status != ExchangeResult::Ok) {
            if (!back.empty())
                Print(o, back);
            Failure failure = FailureOf(w);
            // An empty message stays empty, since Report prints nothing for it; filling it in
            // would make a silent failure speak.
            if (!failure.message.empty())
                failure.message = Hex4(reg) + ": " + w.message + written(i);
            return Report(failure);
        }
        const ExchangeResult r = link->Exchange(protocol::ReadRequest(station, reg, 1));
        if (r.status != ExchangeResult::Ok) {
            if (!back.empty())
                Print(o, back);
            Failure failure = FailureOf(r);
            // The write of this register was already acknowledged, so it counts as written: i + 1
            // here, where a failed write passes i.
            if (!failure.message.empty())
                failure.message = Hex4(reg) + " read back: " + r.message + written(i + 1);
            return Report(failure);
        }
        // Added before the comparison, so that a mismatching word is printed too.
        back.emplace_back(reg, r.words.at(0));
        if (r.words.at(0) != word) {
            Print(o, back);
            return Report(Failure{kMismatch, Hex4(reg) + " reads back as " + Hex4(r.words.at(0)) +
                                                 " after writing " + Hex4(word) +
                                                 ": the module did not take it"});
        }
    }
    Print(o, back);
    return kDone;
}

} // namespace

void AddRaw(CLI::App& app, Command& chosen) {
    auto* raw = app.add_subcommand("raw", "any holding register: raw read or raw write");
    raw->require_subcommand(1);
    // CLI11 fills this vector while parsing, after AddRaw has returned; the shared pointer held by
    // the closures keeps it alive until the command has run.
    auto readArgs = std::make_shared<std::vector<std::string>>();
    auto* read = raw->add_subcommand("read", "REGISTER [COUNT]: registers in hex or decimal");
    read->add_option("register", *readArgs, "REGISTER [COUNT]")->required()->expected(1, 2);
    read->callback([readArgs, &chosen] {
        chosen.run = [readArgs](const Options& o) { return ReadRaw(o, *readArgs); };
    });
    auto writeArgs = std::make_shared<std::vector<std::string>>();
    auto* write =
        raw->add_subcommand("write", "REGISTER=WORD ...: each written (06), then read back");
    write->add_option("assignments", *writeArgs, "REGISTER=WORD ...")->required();
    write->callback([writeArgs, &chosen] {
        chosen.run = [writeArgs](const Options& o) { return WriteRaw(o, *writeArgs); };
    });
    // Lets an option that read or write does not know be matched by the parent command, even when
    // it stands after the subcommand.
    for (CLI::App* sub : {read, write})
        sub->fallthrough();
}

} // namespace cli
