/*
 * Turns command-line arguments into SimOptions and control-file text into Faults, both through
 * CLI11. AddFaults registers the same fault flags for either source, and Parse runs the parser and
 * turns its exceptions into an error text. Callbacks and validators check the values and throw or
 * return a message, which reaches the caller as false plus that text. The options are bound to
 * their targets by reference, so a target must outlive the parse. ParseFaults fills a fresh object
 * and copies it out on success, while ParseOptions writes straight into the caller's.
 */
#include "tools/tm60-sim/sim_options.h"

#include "protocol/register_table.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <sstream>

std::string Usage() {
    // The letters, parity names, station range and default codes come from the protocol tables, so
    // the text follows a change there. The other defaults are typed into the text and must be kept
    // in step by hand.
    std::string letters, parities;
    for (char c : protocol::kModelLetters)
        letters += std::string(letters.empty() ? "" : "|") + c;
    for (int code = 0; code < static_cast<int>(protocol::ParityCodes().size); ++code)
        parities += (parities.empty() ? "" : "|") + protocol::ParityNameOf(code);
    const std::string stations =
        std::to_string(protocol::kFirstStation) + ".." + std::to_string(protocol::kLastStation);
    return std::string(
        "usage: tm60-sim --link PATH [options]\n"
        "Plays one TM60 module on a pseudo-terminal; PATH becomes a symlink to the tool's side.\n"
        "\n"
        "line and module:\n"
        "  --model " +
        letters +
        "     module model (default N)\n"
        "  --address A[,B-C...]  station address, " +
        stations +
        " (default 1); more than one (1,5 or\n"
        "                        1-8) plays as many modules on the line, each with its own\n"
        "                        registers\n"
        "  --baud B              line rate; requests sent at another rate are not answered (9600)\n"
        "  --parity " +
        parities +
        "  (default none); requests with another parity are not\n"
        "                        answered\n"
        "  --stop 1|2            stop bits; requests with other stop bits are not answered (1)\n"
        "  --ch1 T, --ch2 T      channel temperatures in degrees (25.0 and 25.3)\n"
        "  --id N                the module's ID, N+1 ... for the further modules (random)\n"
        "  --tcp HOST:PORT       also serve Modbus TCP there, as a gateway to the module would;\n"
        "                        PORT 0 picks a free one, and the one taken is printed\n"
        "  --restart-code 0xHHHH the firmware's restart constant (default " +
        protocol::CodeWordText(protocol::kDefaultRestartCode) +
        ")\n"
        "  --reset-code 0xHHHH   its communication-reset constant (default " +
        protocol::CodeWordText(protocol::kDefaultCommResetCode) +
        "); another\n"
        "                        value written to either register is refused (exception 03)\n"
        "\n"
        "faults:\n"
        "  --silent              read requests, never answer\n"
        "  --bad-crc             answer with a corrupted CRC\n"
        "  --bad-echo            echo writes with a corrupted CRC (and apply them)\n"
        "  --exception CODE      answer every request with Modbus exception CODE\n"
        "  --split MS            send each reply in two bursts MS milliseconds apart\n"
        "  --late MS             send each reply MS milliseconds after its request; requests\n"
        "                        that come meanwhile are still taken and answered in turn\n"
        "  --noise               three stray bytes one second after each reply\n"
        "  --noise-delay MS      with --noise: MS milliseconds after it instead\n"
        "  --noise-before        three stray bytes right before each reply, in its burst\n"
        "  --noise-after         three stray bytes right after each reply, in its burst\n"
        "  --double              each reply sent twice, back to back\n"
        "  --babble              a continuous stream of garbage (and no replies)\n"
        "  --sentinel            temperature registers read -2048\n"
        "  --ignore-writes       writes are echoed as usual but change nothing\n"
        "  --other-answers       the next module on the line (of --address) answers in\n"
        "                        place of the one asked, with its own address\n"
        "  --control FILE        fault flags are re-read from FILE whenever it changes; its\n"
        "                        whole content replaces the fault flags (empty: no faults)\n"
        "\n"
        "a jig or a bus, in the control file only:\n"
        "  --plugged ID[,ID...]|none\n"
        "                        the modules on the line from now on, by ID: one not seen\n"
        "                        before is plugged in at address 1 and --baud, --parity and\n"
        "                        --stop (the factory settings 9600 8N1 by default); one seen\n"
        "                        before comes back with its settings, its new line settings\n"
        "                        applied as at power-up; none unplugs all. Without it the\n"
        "                        line keeps its modules\n"
        "\n"
        "  --verbose             log each request and reply as hex on stderr\n"
        "  --help, --version     this text, the version\n"
        "\n"
        "Reads and writes to address 0 are served as if sent to the module's own address.\n"
        "A new station address applies at once; new line settings apply at the next restart.\n"
        "The communication reset returns 9600 8N1 and address 1 only within 2 seconds of\n"
        "power-up (start or restart); later it is echoed and changes nothing.\n"
        "Stops on SIGINT or SIGTERM and removes the link.\n");
}

namespace {

// A signed 16-bit register in steps of 0.01 degree spans -32768 to 32767, hence these limits.
constexpr double kMinDegrees = -327.68;
constexpr double kMaxDegrees = 327.67;

std::string ModelChoice() {
    std::string text;
    // Three letters A, B and C would read "A, B or C": nothing goes before the first, " or "
    // before the last and a comma before the others.
    for (std::size_t i = 0; i < protocol::kModelLetters.size(); ++i)
        text += std::string(i == 0                                    ? ""
                            : i + 1 == protocol::kModelLetters.size() ? " or "
                                                                      : ", ") +
                protocol::kModelLetters[i];
    return text;
}

std::string AddressChoice() {
    return "--address takes " + std::to_string(protocol::kFirstStation) + " to " +
           std::to_string(protocol::kLastStation) + ", or a list of them such as 1-8 or 1,5";
}

// The whole string must be a base 10 number: "010" gives 10, while "12x" fails because strtol
// stops at the x. On failure out keeps its value.
bool ToInt(const std::string& s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // An empty string needs its own test, because strtol then stops at the terminating zero and
    // *end alone would look like success.
    if (s.empty() || *end != '\0')
        return false;
    out = static_cast<int>(v);
    return true;
}

// "1,5,10-20" as station addresses.
std::vector<int> Addresses(const std::string& v) {
    std::vector<int> out;
    std::stringstream list(v);
    // Items keep the order given and repeats are not removed. An empty item, as in "1,,5", fails
    // in ToInt.
    for (std::string item; std::getline(list, item, ',');) {
        const auto dash = item.find('-');
        int first = 0;
        int last = 0;
        // Without a dash, substr(0, npos) is the whole item, so "5" gives first and last 5;
        // "10-20" gives 10 and 20. A leading dash leaves an empty first part, which is refused.
        // Checking first against the low limit, last against the high one and their order covers
        // the whole range.
        if (!ToInt(item.substr(0, dash), first) ||
            !ToInt(dash == std::string::npos ? item : item.substr(dash + 1), last) ||
            first < protocol::kFirstStation || last > protocol::kLastStation || first > last)
            throw CLI::ValidationError(AddressChoice());
        for (int n = first; n <= last; ++n)
            out.push_back(n);
    }
    // An empty argument yields no items, so the checks in the loop never run; callers rely on at
    // least one address.
    if (out.empty())
        throw CLI::ValidationError(AddressChoice());
    return out;
}

// Decimal whole numbers from `lo`; CLI11 alone would read "010" as octal.
CLI::Validator Decimal(int lo, const char* what) {
    // CLI11 takes an empty return string as success and any other as the error message. The lambda
    // keeps the pointer what, not a copy, so the text must outlive the validator, as a string
    // literal does.
    return CLI::Validator(
        [lo, what](std::string& v) {
            int n = 0;
            if (!ToInt(v, n) || n < lo)
                return std::string(what);
            // Attached with transform, the validator replaces the argument by this text: "010"
            // becomes "10" and is then read as ten.
            v = std::to_string(n);
            return std::string();
        },
        "N");
}

const CLI::Validator kNonNegative = Decimal(0, "needs a non-negative number");

// A flag added here works on the command line and in the control file alike. The parser holds
// references to f's fields, so f must live until parsing ends.
void AddFaults(CLI::App& app, Faults& f) {
    app.add_flag("--silent", f.silent);
    app.add_flag("--bad-crc", f.badCrc);
    app.add_flag("--bad-echo", f.badEcho);
    app.add_option("--exception", f.exception)->transform(kNonNegative);
    app.add_option("--split", f.splitMs)->transform(kNonNegative);
    app.add_option("--late", f.lateMs)->transform(kNonNegative);
    app.add_flag("--noise", f.noise);
    app.add_option("--noise-delay", f.noiseDelayMs)->check(kNonNegative);
    app.add_flag("--noise-before", f.noiseBefore);
    app.add_flag("--noise-after", f.noiseAfter);
    app.add_flag("--double", f.doubled);
    app.add_flag("--babble", f.babble);
    app.add_flag("--sentinel", f.sentinel);
    app.add_flag("--ignore-writes", f.ignoreWrites);
    app.add_flag("--other-answers", f.otherAnswers);
}

void AddTemperature(CLI::App& app, const std::string& name, double& out) {
    // The name is copied because the parameter may be a temporary that is gone when the callback
    // runs; out is a reference and must still be valid then.
    app.add_option_function<std::string>(name, [name, &out](const std::string& v) {
        char* end = nullptr;
        const double t = std::strtod(v.c_str(), &end);
        // Trailing text is refused: for "25.5C" strtod stops at the C, so *end is not the
        // terminating zero.
        if (v.empty() || *end != '\0')
            throw CLI::ValidationError(name + " takes a temperature in degrees");
        // The 0.01 degree registers are 16 bits wide.
        if (!(t >= kMinDegrees && t <= kMaxDegrees))
            throw CLI::ValidationError(name + " takes -327.68 to 327.67 degrees");
        // NaN, which strtod accepts, does not get here: it fails both comparisons, and the negated
        // range test above then throws.
        out = t;
    });
}

// CLI11 takes the arguments last first.
bool Parse(CLI::App& app, std::vector<std::string> args, std::string& error) {
    // "--late 50" becomes "50", "--late". The vector is passed by value, so the caller's order is
    // not disturbed.
    std::reverse(args.begin(), args.end());
    // The ValidationError thrown by the callbacks derives from ParseError, so their messages are
    // caught here as well as CLI11's own.
    try {
        app.parse(std::move(args));
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return false;
    }
    return true;
}

} // namespace

bool ParseFaults(const std::string& text, Faults& out, std::string& error) {
    // Words are split at any white space, so flags may stand on one line or several. Quotes have
    // no special meaning, and a value cannot contain a space.
    std::istringstream in(text);
    std::vector<std::string> args;
    for (std::string w; in >> w;)
        args.push_back(w);
    // Starts from the defaults, so flags absent from the text are off again and an empty text
    // clears all faults. It is copied to out only after a successful parse; a bad text leaves out
    // as it was.
    Faults f;
    CLI::App app{"fault flags"};
    // Called without a name, this removes CLI11's built-in help flag, so --help in a control file
    // is an ordinary unknown argument.
    app.set_help_flag();
    AddFaults(app, f);
    app.add_option_function<std::string>("--plugged", [&f](const std::string& v) {
        // Tells "none" from an absent option: both leave the list empty, but only "none" sets this
        // flag. "7,8" sets it and gives the IDs 7 and 8.
        f.pluggedGiven = true;
        if (v == "none")
            return;
        std::stringstream list(v);
        for (std::string item; std::getline(list, item, ',');) {
            int id = -1;
            // IDs are held in a 16-bit register, hence the upper limit. The word "none" counts
            // only alone; in a list it fails as a number.
            if (!ToInt(item, id) || id < 0 || id > 65535)
                throw CLI::ValidationError("--plugged takes IDs 0 to 65535 such as 7,8, or none");
            f.plugged.push_back(id);
        }
    });
    if (!Parse(app, args, error)) {
        error = "fault flags: " + error;
        return false;
    }
    out = f;
    return true;
}

// Options are written into o as they are processed, so after a false return it may be partly
// changed and should not be used.
bool ParseOptions(const std::vector<std::string>& args, SimOptions& o, std::string& error,
                  bool& help) {
    help = false;
    CLI::App app{"tm60-sim"};
    // The built-in help flag would end the parse with an exception, which Parse would report as an
    // error. The plain flag on the next line just sets help.
    app.set_help_flag();
    app.add_flag("-h,--help", help);
    app.add_option("--link", o.link);
    app.add_option_function<std::string>("--model", [&](const std::string& v) {
        if (!protocol::ModelIndexOfLetter(v))
            throw CLI::ValidationError("--model takes " + ModelChoice());
        o.model = v[0];
    });
    app.add_option_function<std::string>("--address", [&](const std::string& v) {
        const std::vector<int> addresses = Addresses(v);
        // "1,5,10-12" makes 1 the main address and 5, 10, 11, 12 the further ones. front() is
        // valid because Addresses throws rather than return an empty list.
        o.address = addresses.front();
        o.moreAddresses.assign(addresses.begin() + 1, addresses.end());
    });
    app.add_option("--baud", o.baud)->transform(Decimal(1, "needs a positive number"));
    app.add_option_function<std::string>("--parity", [&](const std::string& v) {
        const auto code = protocol::ParityCodeOf(v);
        if (!code)
            throw CLI::ValidationError("--parity takes none, odd or even");
        // The name goes through its code to the letter, so this option and the parity register use
        // the same protocol table.
        o.parity = protocol::ParityLetterOf(*code);
    });
    app.add_option("--stop", o.stopBits)->check(CLI::IsMember({1, 2}));
    app.add_option("--id", o.id)
        ->transform(Decimal(0, "needs a number of 0 to 65535"))
        ->check(CLI::Range(0, 65535));
    AddTemperature(app, "--ch1", o.ch1);
    AddTemperature(app, "--ch2", o.ch2);
    app.add_option("--control", o.control);
    app.add_option_function<std::string>("--tcp", [&](const std::string& v) {
        // The last colon separates the port, so a host may hold colons itself: "::1:502" gives
        // host "::1" and port 502. A colon at position 0 means an empty host and is refused.
        const auto colon = v.rfind(':');
        int port = -1;
        if (colon == std::string::npos || colon == 0 || !ToInt(v.substr(colon + 1), port) ||
            port < 0 || port > 65535)
            throw CLI::ValidationError("--tcp takes HOST:PORT");
        o.tcpHost = v.substr(0, colon);
        o.tcpPort = port;
    });
    // Both options differ only in name and target, so one loop adds them. The captures copy the
    // name and the pointer, as the loop's variables are gone when the callbacks run; the pointer
    // leads into o.
    for (const auto& [name, code] : {std::pair{"--restart-code", &o.codes.restart},
                                     std::pair{"--reset-code", &o.codes.commReset}})
        app.add_option_function<std::string>(
            name, [name = std::string(name), code = code](const std::string& v) {
                const auto word = protocol::ParseCodeWord(v);
                if (!word)
                    throw CLI::ValidationError(name + " takes a hex word such as 0x5AA5");
                *code = *word;
            });
    app.add_flag("--verbose", o.verbose);
    // --plugged is not among these flags; ParseFaults adds it, which limits it to the control
    // file.
    AddFaults(app, o.faults);
    if (!Parse(app, args, error))
        return false;
    // Comes before the link check, so --help alone succeeds. A bad argument beside it has already
    // failed in Parse.
    if (help)
        return true;
    // Checked by hand after the parse: CLI11's required() would act inside it and make --help
    // without --link an error.
    if (o.link.empty()) {
        error = "--link PATH is required";
        return false;
    }
    return true;
}
