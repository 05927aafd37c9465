#include "cli/options.h"

#include "cli/exit_status.h"
#include "cli/output.h"
#include "link/module_rates.h"
#include "link/port_name.h"
#include "protocol/firmware_codes.h"
#include "protocol/register_table.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace cli {

namespace {

constexpr const char* kDescription =
    "tm60ctl: read, write, back up and restore TM60 temperature-transmitter modules over "
    "Modbus RTU (a serial port) or Modbus TCP (a gateway).";

constexpr const char* kFooter =
    R"(Exit status: 0 done; 1 no answer or the line failed; 2 bad usage or a
value out of range (nothing was sent); 3 the module answered with an exception; 4 a
read-back after a write differs; 5 the output could not be written; 130 stopped by
)"
#ifdef _WIN32
    R"(Ctrl-C or Ctrl-Break.
)"
#else
    R"(SIGINT, SIGTERM or SIGHUP.
)"
#endif
    R"(
Firmware codes: restart and reset-comm write the module firmware's restart and
communication-reset codes: --restart-code and --reset-code, else RestartCode and
CommResetCode in group [Config] of the window's settings )"
#ifdef _WIN32
    R"((the registry key
HKEY_CURRENT_USER\Software\tm60tool\OrganizationDefaults\Config), else 0x5AA5 and 0xA55A.
)"
#else
    R"((~/.config/tm60tool.conf, or
$XDG_CONFIG_HOME/tm60tool.conf; the registry on Windows), else 0x5AA5 and 0xA55A.
)"
#endif
    R"(tm60ctl names shows the codes in use; -v shows the frames sent.

Examples:
)"
#ifdef _WIN32
    R"(  tm60ctl -p COM3 read
  tm60ctl -p COM3 -m N read ch1 ch2 --json
  tm60ctl -p tcp://192.168.1.50 -m N write offset1=0.5 b1=3950
  tm60ctl -p COM3 -m N backup module.json
  tm60ctl -p COM3 -m N verify module.json
  tm60ctl scan --bauds 9600

The COM number of a USB-RS485 adapter is in the Device Manager, under Ports (COM &
LPT); it stays the same while the adapter stays in the same USB socket.)";
#else
    R"(  tm60ctl -p /dev/ttyUSB0 read
  tm60ctl -p COM1 -m N read ch1 ch2 --json
  tm60ctl -p tcp://192.168.1.50 -m N write offset1=0.5 b1=3950
  tm60ctl -p /dev/ttyUSB0 -m N backup module.json
  tm60ctl -p /dev/ttyUSB0 -m N verify module.json

man tm60ctl has every command and option.)";
#endif

// The choices of the options, from the protocol's tables.
std::vector<std::string> ParityNames() {
    std::vector<std::string> names;
    for (int code = 0; code < static_cast<int>(protocol::ParityCodes().size); ++code)
        names.push_back(protocol::ParityNameOf(code));
    return names;
}

// "a, b or c".
std::string Either(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return text;
}

std::vector<std::string> ModelLetters() {
    std::vector<std::string> letters;
    for (char c : protocol::kModelLetters)
        letters.emplace_back(1, c);
    return letters;
}

} // namespace

std::string ModelLetter(int modelIndex) {
    return modelIndex >= 0 && modelIndex < protocol::kModelCount
               ? std::string(1, protocol::kModelLetters[static_cast<std::size_t>(modelIndex)])
               : std::string();
}

int ModelIndexOf(const std::string& letter) {
    if (letter.empty())
        return -1;
    return protocol::ModelIndexOfLetter(letter).value_or(-2);
}

std::vector<int> ParseNumberList(const std::string& text, std::string& error, int lo, int hi,
                                 const char* what) {
    std::vector<int> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        const auto dash = item.find('-', 1);
        char* end = nullptr;
        const long a = std::strtol(item.c_str(), &end, 10);
        long b = a;
        bool ok = end != item.c_str();
        if (dash != std::string::npos) {
            ok = ok && end == item.c_str() + dash;
            b = std::strtol(item.c_str() + dash + 1, &end, 10);
        }
        ok = ok && *end == '\0' && a >= lo && b <= hi && a <= b;
        if (!ok) {
            error = std::string(what) + " takes " + std::to_string(lo) + " to " +
                    std::to_string(hi) + " in a list such as 1,5,10-20, not \"" + item + "\"";
            return {};
        }
        for (long n = a; n <= b; ++n)
            out.push_back(static_cast<int>(n));
    }
    if (out.empty())
        error = std::string(what) + " is empty";
    return out;
}

namespace {

// Numbers with plain messages: "--count: 0 is not a positive whole number".
CLI::Validator WholeNumber(long long lo, long long hi) {
    return CLI::Validator(
        [lo, hi](std::string& s) {
            char* end = nullptr;
            errno = 0;
            const long long n = std::strtoll(s.c_str(), &end, 10);
            if (end != s.c_str() && *end == '\0' && errno == 0 && n >= lo && n <= hi) {
                s = std::to_string(n); // CLI11 would read "010" as octal
                return std::string();
            }
            if (lo == 1 && hi == LLONG_MAX)
                return s + " is not a positive whole number";
            return s + " is not a whole number from " + std::to_string(lo) + " to " +
                   std::to_string(hi);
        },
        "N");
}

std::string Plain(double d) {
    std::ostringstream s;
    s << d;
    return s.str();
}

// Seconds: finite, not nan; `lo` itself allowed only when `withLo`.
CLI::Validator Seconds(double lo, double hi, bool withLo) {
    return CLI::Validator(
        [lo, hi, withLo](std::string& s) {
            char* end = nullptr;
            const double d = std::strtod(s.c_str(), &end);
            if (end != s.c_str() && *end == '\0' && std::isfinite(d) &&
                (withLo ? d >= lo : d > lo) && d <= hi)
                return std::string();
            if (lo == 0 && !withLo)
                return s + " is not a positive number of seconds (up to " + Plain(hi) + ")";
            return s + " is not a number of seconds from " + Plain(lo) + " to " + Plain(hi);
        },
        "SECONDS");
}

} // namespace

int ParseOptions(int argc, char** argv, Options& o) {
    CLI::App app{kDescription, "tm60ctl"};
    app.footer(kFooter);
    app.require_subcommand(1);
    // Options are -x and --x everywhere; an argument starting with / is a path.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("tm60ctl ") + TM60_VERSION);
    app.option_defaults()->always_capture_default();

    app.add_option("-p,--port", o.port,
#ifdef _WIN32
                   "COMn (its number is in the Device Manager, under Ports (COM & LPT)), or "
                   "tcp://HOST[:PORT] (502 by default)");
#else
                   "a device path (/dev/ttyUSB0, /dev/serial/by-id/...), COMn (the window's "
                   "numbering, TM60_PORTS included), or tcp://HOST[:PORT] (502 by default)");
#endif
    app.add_option("-b,--baud", o.baud, "baud rate: one of the module's, " + RatesText())
        ->transform(CLI::Validator(
            [](std::string& s) {
                char* end = nullptr;
                const long rate = std::strtol(s.c_str(), &end, 10);
                if (*end != '\0' || end == s.c_str() || rate != static_cast<int>(rate) ||
                    !IsModuleRate(static_cast<int>(rate)))
                    return s + " is no rate of the module (" + RatesText() + ")";
                s = std::to_string(rate); // CLI11 would read "09600" as octal
                return std::string();
            },
            "RATE"));
    app.add_option("--parity", o.parity, Either(ParityNames()))
        ->check(CLI::IsMember(ParityNames()));
    app.add_option("--stop", o.stopBits, "stop bits, 1 or 2")->check(CLI::IsMember({1, 2}));
    app.add_option("-a,--address", o.address,
                   "station address 0-" + std::to_string(protocol::kLastStation) +
                       "; 0 reaches the single module on a line")
        ->transform(WholeNumber(0, protocol::kLastStation));
    app.add_option("-m,--model", o.model,
                   Either(ModelLetters()) +
                       ": decides the offset registers, the sensor list and which "
                       "values exist")
        ->check(CLI::IsMember(ModelLetters()));
    app.add_flag("--fine", o.fine,
                 "channel temperatures from the 0.01 degree registers (with -m N, D or H)");
    app.add_option("--timeout", o.timeoutMs, "answer time-out in ms (scan: the rate's own minimum)")
        ->transform(WholeNumber(1, 60000));
    app.add_option("--retries", o.retries, "tries after the first")->transform(WholeNumber(0, 100));
    app.add_flag("--rs485", o.rs485, "the serial driver's RS-485 mode");
    app.add_option("--rts", o.rts, "RTS up or down while a frame is sent")
        ->check(CLI::IsMember({"up", "down"}));
    app.add_flag("--json", o.json, "machine-readable output on stdout");
    app.add_flag(
        "-v,--verbose", o.verbose,
        "one line per frame on stderr: ms since the start, tx or rx, the bytes on the wire");
    const CLI::Validator hexWord(
        [](const std::string& v) {
            return protocol::ParseCodeWord(v) ? std::string()
                                              : "takes a hex word such as 0x5AA5, not " + v;
        },
        "0xHHHH");
    app.add_option("--restart-code", o.restartCode,
                   "the module firmware's restart code (default: RestartCode of the window's "
                   "settings, else 0x5AA5)")
        ->check(hexWord);
    app.add_option("--reset-code", o.resetCode,
                   "its communication-reset code (default: CommResetCode of the window's "
                   "settings, else 0xA55A)")
        ->check(hexWord);

    auto* read =
        app.add_subcommand("read", "print values; without names, every value the model offers");
    read->add_option("names", o.args, "value names (see tm60ctl names)");
    auto* write =
        app.add_subcommand("write", "check every value first, then write, then read each one back");
    write->add_option("assignments", o.args, "NAME=VALUE ...")->required();
    write->add_flag("--force", o.force, "a new address even when a module answers there");
    app.add_subcommand("restart", "restart the module");
    auto* reset = app.add_subcommand(
        "reset-comm", "communication reset: 9600 8N1, address 1 (within 2 s of power-up)");
    reset
        ->add_option("--wait", o.waitSeconds,
                     "send the reset every 100 ms for up to this many seconds, while the "
                     "module is powered up")
        ->check(Seconds(0.1, 3600.0, true));
    auto* backup = app.add_subcommand("backup", "the module's settings to a JSON file");
    backup->add_option("file", o.args, "the file, - for stdout")->required()->expected(1);
    backup->add_flag("--force", o.force, "replace an existing file");
    auto* restore = app.add_subcommand("restore", "write a backup's settings, then verify them");
    restore->add_option("file", o.args, "the backup file, - for stdin")->required()->expected(1);
    restore->add_flag("--line-settings", o.lineSettings,
                      "also the address, baud rate, parity and stop bits");
    restore->add_flag("--force", o.force, "a new address even when a module answers there");
    auto* verify = app.add_subcommand("verify", "compare the module with a backup; writes nothing");
    verify->add_option("file", o.args, "the backup file, - for stdin")->required()->expected(1);
    verify->add_flag("--line-settings", o.lineSettings,
                     "also the address, baud rate, parity and stop bits");
    app.add_subcommand("names", "every value: name, register, unit, range, models, read/write");
    auto* raw = app.add_subcommand("raw", "any holding register: raw read or raw write");
    raw->require_subcommand(1);
    auto* rawRead = raw->add_subcommand("read", "REGISTER [COUNT]: registers in hex or decimal");
    rawRead->add_option("register", o.args, "REGISTER [COUNT]")->required()->expected(1, 2);
    auto* rawWrite =
        raw->add_subcommand("write", "REGISTER=WORD ...: each written (06), then read back");
    rawWrite->add_option("assignments", o.args, "REGISTER=WORD ...")->required();
    for (CLI::App* sub : {rawRead, rawWrite})
        sub->fallthrough();
    auto* scan = app.add_subcommand("scan", "find modules on ports, rates, parities and addresses");
    scan->add_option("--ports", o.ports,
#ifdef _WIN32
                     "comma-separated COMn (default: every port from COM1 to COM256 that opens)");
#else
                     "comma-separated device paths or COMn (default: the port table)");
#endif
    scan->add_option(
        "--bauds", o.bauds,
        "comma-separated rates (default: every rate of the module, 115200 down to 600)");
    scan->add_option("--parity", o.scanParity, "none, odd, even; several are tried in turn")
        ->delimiter(',')
        ->check(CLI::IsMember(ParityNames()));
    scan->add_option("--addresses", o.addresses,
                     "0 (one probe a setting; the module tells its address), or a range or list "
                     "such as 1-247 or 1,5,10-20");
    scan->add_flag("--first", o.first, "stop at the first module found");
    auto* watch = app.add_subcommand("watch", "log values over time");
    watch->add_option("names", o.args, "value names (default: ch1 ch2)");
    watch
        ->add_option("--interval", o.interval,
                     "seconds between samples; 0: as fast as the line allows")
        ->check(Seconds(0.0, 86400.0, true));
    watch->add_option("--count", o.count, "stop after this many samples")
        ->transform(WholeNumber(1, LLONG_MAX));
    watch->add_option("--duration", o.duration, "stop after this many seconds")
        ->check(Seconds(0.0, 1e9, false));
    watch->add_option("--csv", o.csv,
                      "also write the samples to this CSV file; - writes the CSV to stdout "
                      "in place of the lines");
    watch->add_flag("--append", o.append, "append to an existing CSV file");
    watch
        ->add_option("--max-missed", o.maxMissed,
                     "stop with exit status 1 after this many missed samples in a row at one "
                     "address")
        ->transform(WholeNumber(1, LLONG_MAX));
    watch->add_option("--address", o.watchAddresses,
                      "comma-separated station addresses to poll in turn (default: -a)");
    auto* provision = app.add_subcommand(
        "provision", "set up module after module from a golden backup, with a traceability log");
    provision->add_option("golden", o.args, "the golden module's backup file")
        ->required()
        ->expected(1);
    provision
        ->add_option("--addresses", o.pool,
                     "the pool of station addresses, such as 10-99; each module gets the lowest "
                     "one the log has not given")
        ->required();
    provision->add_option("--log", o.log, "the CSV log, - for stdout")->required();
    provision->add_flag("--append", o.append, "go on with an existing log");
    provision->add_flag("--bus", o.bus,
                        "modules join a live bus one by one at address 1 (default: a jig of "
                        "one module, found at address 0)");
    provision->add_flag("--restart", o.restartAfterSetup,
                        "restart each module, then verify it at its new address and line "
                        "settings");
    provision->add_option("--count", o.count, "stop after this many modules")
        ->transform(WholeNumber(1, LLONG_MAX));
    provision->add_option("--station", o.station,
                          "the station's name in the log (default: the host name)");
#ifdef TM60_SERVE
    auto* serve = app.add_subcommand(
        "serve", "poll modules on several lines and serve their metrics to Prometheus (read-only)");
    serve->add_option("--listen", o.listen,
                      "HOST:PORT of the metrics endpoint http://HOST:PORT/metrics, such as "
                      "127.0.0.1:9860 or [::1]:9860");
    serve
        ->add_option("--line", o.serveLines,
                     "PORT[@BAUD[/8N1]]=ADDRESSES, such as /dev/ttyUSB0=1-8 or "
                     "/dev/ttyUSB1@19200/8E1=1,2; repeat it for every line (each is polled by "
                     "a thread of its own)")
        ->take_all();
    serve->add_option("--config", o.serveConfig,
                      "a YAML file of lines with named and labelled modules "
                      "(/etc/tm60ctl/serve.yaml); --line adds lines to it");
    serve->add_option("--web-config", o.webConfig,
                      "TLS and basic auth in Prometheus's web configuration format "
                      "(tls_server_config, basic_auth_users)");
    serve->add_option("--values", o.serveValues,
                      "what is polled: any values of tm60ctl names (ch1,ch2,module-temp)");
    serve->add_option("--interval", o.serveInterval, "seconds between polls of a module")
        ->check(Seconds(0.1, 86400.0, true));
#endif
    for (CLI::App* sub : app.get_subcommands({}))
        sub->fallthrough();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        // Through Out(), so that a failed write is seen: CLI11 flushes std::cout itself.
        Out(std::string(e.what()) + "\n");
        return kDone;
    } catch (const CLI::ParseError& e) {
        const auto extras = app.remaining();
        if (app.get_subcommands().empty() && !extras.empty())
            ErrorPrintf("tm60ctl: unknown command '%s'\nRun tm60ctl --help for the commands.\n",
                        extras.front().c_str());
        else
            ErrorPrintf("tm60ctl: %s\nRun tm60ctl --help for the options.\n", e.what());
        return kUsage;
    }
    o.command = app.get_subcommands().front()->get_name();
    o.arguments.assign(argv, argv + argc);
    if (o.command == "raw")
        o.rawCommand = raw->get_subcommands().front()->get_name();
    o.timeoutGiven = app.count("--timeout") > 0;
#ifdef TM60_SERVE
    o.serveValuesGiven = serve->count("--values") > 0;
    o.listenGiven = serve->count("--listen") > 0;
#endif
    o.modelIndex = ModelIndexOf(o.model); // CLI11 has checked the letter
    if (o.fine && o.modelIndex < 0) {
        std::fprintf(stderr, "tm60ctl: --fine needs -m N, D or H (the TM60P and TM60K have no "
                             "0.01 degree registers)\n");
        return kUsage;
    }
    if (o.port.compare(0, 6, "tcp://") == 0) {
        std::string error;
        if (!ParseGateway(o.port, error)) {
            ErrorPrintf("tm60ctl: %s\n", error.c_str());
            return kUsage;
        }
        for (const char* serialOnly : {"-b", "--parity", "--stop", "--rs485", "--rts"})
            if (app.count(serialOnly) > 0) {
                ErrorPrintf("tm60ctl: %s means nothing over tcp:// (a serial line setting)\n",
                            serialOnly);
                return kUsage;
            }
    }
    if (o.port.empty() && o.command != "names" && o.command != "scan" && o.command != "serve") {
        ErrorPrintf("tm60ctl: %s needs --port (a device path, COMn or tcp://HOST)\n",
                    o.command.c_str());
        return kUsage;
    }
    return -1;
}

} // namespace cli
