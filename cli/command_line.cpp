#include "cli/command_line.h"

#include "cli/backup_commands.h"
#include "cli/exit_status.h"
#include "cli/names.h"
#include "cli/option_checks.h"
#include "cli/output.h"
#include "cli/provision.h"
#include "cli/raw.h"
#include "cli/read.h"
#include "cli/reset_comm.h"
#include "cli/scan.h"
#include "cli/watch.h"
#include "cli/write.h"
#include "link/module_rates.h"
#include "link/port_name.h"
#include "link/stop_signal.h"
#include "protocol/firmware_codes.h"
#include "protocol/register_table.h"
#ifdef TM60_SERVE
#include "cli/serve_program.h"
#endif

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>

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

// The options of every command: the line, the module, the output.
void AddSharedOptions(CLI::App& app, Options& o) {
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
}

} // namespace

int ParseCommandLine(int argc, char** argv, CommandLine& line) {
    Options& o = line.options;
    CLI::App app{kDescription, "tm60ctl"};
    app.footer(kFooter);
    app.require_subcommand(1);
    // Options are -x and --x everywhere; an argument starting with / is a path.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("tm60ctl ") + TM60_VERSION);
    app.option_defaults()->always_capture_default();

    AddSharedOptions(app, o);

    // In the order --help lists them.
    Command& chosen = line.command;
    AddRead(app, chosen);
    AddWrite(app, chosen);
    AddRestart(app, chosen);
    AddResetComm(app, chosen);
    AddBackup(app, chosen);
    AddRestore(app, chosen);
    AddVerify(app, chosen);
    AddNames(app, chosen);
    AddRaw(app, chosen);
    AddScan(app, chosen);
    AddWatch(app, chosen);
    AddProvision(app, chosen);
#ifdef TM60_SERVE
    CLI::App* serve = AddServe(app, o, chosen);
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
    o.timeoutGiven = app.count("--timeout") > 0;
#ifdef TM60_SERVE
    o.serveValuesGiven = serve->count("--values") > 0;
    o.listenGiven = serve->count("--listen") > 0;
#endif
    o.modelIndex = ModelIndexOf(o.model); // CLI11 has checked the letter
    if (o.fine && o.modelIndex < 0) {
        ErrorText("tm60ctl: --fine needs -m N, D or H (the TM60P and TM60K have no 0.01 degree "
                  "registers)\n");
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
    if (o.port.empty() && line.command.needsPort) {
        ErrorPrintf("tm60ctl: %s needs --port (a device path, COMn or tcp://HOST)\n",
                    o.command.c_str());
        return kUsage;
    }
    return -1;
}

int ParseOptions(int argc, char** argv, Options& out) {
    CommandLine line;
    const int parsed = ParseCommandLine(argc, argv, line);
    out = line.options;
    return parsed;
}

int RunCommand(const CommandLine& line) {
    // serve: before the signals are caught, since until the program has replaced this
    // one, a signal ends it as any program.
    if (!line.command.catchStop)
        return line.command.run(line.options);
    // SIGINT and SIGTERM end every command; watch's and provision's normal stop is one.
    CatchStopSignals();
    const int status = line.command.run(line.options);
    if (StopAsked() && !line.command.stopIsItsEnd && status != kOutputFailed)
        return kStopped;
    return status;
}

} // namespace cli
