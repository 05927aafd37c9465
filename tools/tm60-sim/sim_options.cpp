#include "sim_options.h"

#include <cstdlib>
#include <sstream>

const char* const kUsage =
    "usage: tm60-sim --link PATH [options]\n"
    "Plays one TM60 module on a pseudo-terminal; PATH becomes a symlink to the tool's side.\n"
    "\n"
    "line and module:\n"
    "  --model N|D|H|P|K     module model (default N)\n"
    "  --address A[,B-C...]  station address, 1..247 (default 1); more than one (1,5 or\n"
    "                        1-8) plays as many modules on the line, each with its own\n"
    "                        registers\n"
    "  --baud B              line rate; requests sent at another rate are not answered (9600)\n"
    "  --parity none|odd|even  (default none; a pseudo-terminal carries no parity bits)\n"
    "  --stop 1|2            stop bits; requests with other stop bits are not answered (1)\n"
    "  --ch1 T, --ch2 T      channel temperatures in degrees (25.0 and 25.3)\n"
    "  --tcp HOST:PORT       also serve Modbus TCP there, as a gateway to the module would;\n"
    "                        PORT 0 picks a free one, and the one taken is printed\n"
    "  --restart-code 0xHHHH the firmware's restart constant (default 0x5AA5)\n"
    "  --reset-code 0xHHHH   its communication-reset constant (default 0xA55A); another\n"
    "                        value written to either register is refused (exception 03)\n"
    "\n"
    "faults:\n"
    "  --silent              read requests, never answer\n"
    "  --bad-crc             answer with a corrupted CRC\n"
    "  --exception CODE      answer every request with Modbus exception CODE\n"
    "  --split MS            send each reply in two bursts MS milliseconds apart\n"
    "  --noise               three stray bytes one second after each reply\n"
    "  --noise-before        three stray bytes right before each reply, in its burst\n"
    "  --noise-after         three stray bytes right after each reply, in its burst\n"
    "  --double              each reply sent twice, back to back\n"
    "  --babble              a continuous stream of garbage (and no replies)\n"
    "  --sentinel            temperature registers read -2048\n"
    "  --ignore-writes       writes are echoed as usual but change nothing\n"
    "  --control FILE        fault flags are re-read from FILE whenever it changes; its\n"
    "                        whole content replaces the fault flags (empty: no faults)\n"
    "\n"
    "  --verbose             log each request and reply as hex on stderr\n"
    "  --help, --version     this text, the version\n"
    "\n"
    "Reads and writes to address 0 are served as if sent to the module's own address.\n"
    "A new station address applies at once; new line settings apply at the next restart.\n"
    "The communication reset returns 9600 8N1 and address 1 only within 2 seconds of\n"
    "power-up (start or restart); later it is echoed and changes nothing.\n"
    "Stops on SIGINT or SIGTERM and removes the link.\n";

namespace {

constexpr double kMinDegrees = -327.68;
constexpr double kMaxDegrees = 327.67;

bool ToInt(const std::string& s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0')
        return false;
    out = static_cast<int>(v);
    return true;
}

bool ToDouble(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && *end == '\0';
}

// Returns 1 when args[i] was a fault flag (advancing i past its value), 0 when it is not
// one, -1 on a bad value.
int TakeFault(const std::vector<std::string>& args, std::size_t& i, Faults& f, std::string& error) {
    const std::string& a = args[i];
    auto value = [&](int& out) {
        if (i + 1 >= args.size() || !ToInt(args[i + 1], out) || out < 0) {
            error = a + " needs a non-negative number";
            return -1;
        }
        ++i;
        return 1;
    };
    if (a == "--silent")
        f.silent = true;
    else if (a == "--bad-crc")
        f.badCrc = true;
    else if (a == "--exception")
        return value(f.exception);
    else if (a == "--split")
        return value(f.splitMs);
    else if (a == "--noise")
        f.noise = true;
    else if (a == "--noise-before")
        f.noiseBefore = true;
    else if (a == "--noise-after")
        f.noiseAfter = true;
    else if (a == "--double")
        f.doubled = true;
    else if (a == "--babble")
        f.babble = true;
    else if (a == "--sentinel")
        f.sentinel = true;
    else if (a == "--ignore-writes")
        f.ignoreWrites = true;
    else
        return 0;
    return 1;
}

} // namespace

bool ParseFaults(const std::string& text, Faults& out, std::string& error) {
    std::istringstream in(text);
    std::vector<std::string> args;
    for (std::string w; in >> w;)
        args.push_back(w);
    Faults f;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const int r = TakeFault(args, i, f, error);
        if (r < 0)
            return false;
        if (r == 0) {
            error = "unknown fault flag " + args[i];
            return false;
        }
    }
    out = f;
    return true;
}

bool ParseOptions(const std::vector<std::string>& args, SimOptions& o, std::string& error,
                  bool& help) {
    help = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const int fault = TakeFault(args, i, o.faults, error);
        if (fault < 0)
            return false;
        if (fault > 0)
            continue;
        if (a == "--help" || a == "-h") {
            help = true;
            return true;
        }
        if (a == "--verbose") {
            o.verbose = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a == "--link" || a == "--model" || a == "--address" || a == "--baud" ||
                            a == "--parity" || a == "--stop" || a == "--control" || a == "--ch1" ||
                            a == "--ch2" || a == "--tcp" || a == "--restart-code" ||
                            a == "--reset-code"
                        ? a + " needs a value"
                        : "unknown option " + a;
            return false;
        }
        const std::string& v = args[++i];
        if (a == "--link") {
            o.link = v;
        } else if (a == "--model") {
            if (v.size() != 1 || std::string("NDHPK").find(v[0]) == std::string::npos) {
                error = "--model takes N, D, H, P or K";
                return false;
            }
            o.model = v[0];
        } else if (a == "--address") {
            std::vector<int> addresses;
            std::stringstream list(v);
            for (std::string item; std::getline(list, item, ',');) {
                const auto dash = item.find('-');
                int first = 0;
                int last = 0;
                if (!ToInt(item.substr(0, dash), first) ||
                    !ToInt(dash == std::string::npos ? item : item.substr(dash + 1), last) ||
                    first < 1 || last > 247 || first > last) {
                    error = "--address takes 1 to 247, or a list of them such as 1-8 or 1,5";
                    return false;
                }
                for (int n = first; n <= last; ++n)
                    addresses.push_back(n);
            }
            if (addresses.empty()) {
                error = "--address takes 1 to 247, or a list of them such as 1-8 or 1,5";
                return false;
            }
            o.address = addresses.front();
            o.moreAddresses.assign(addresses.begin() + 1, addresses.end());
        } else if (a == "--baud") {
            if (!ToInt(v, o.baud) || o.baud <= 0) {
                error = "--baud takes a rate in bits per second";
                return false;
            }
        } else if (a == "--parity") {
            if (v == "none")
                o.parity = 'N';
            else if (v == "odd")
                o.parity = 'O';
            else if (v == "even")
                o.parity = 'E';
            else {
                error = "--parity takes none, odd or even";
                return false;
            }
        } else if (a == "--stop") {
            if (!ToInt(v, o.stopBits) || (o.stopBits != 1 && o.stopBits != 2)) {
                error = "--stop takes 1 or 2";
                return false;
            }
        } else if (a == "--ch1" || a == "--ch2") {
            double& t = a == "--ch1" ? o.ch1 : o.ch2;
            if (!ToDouble(v, t)) {
                error = a + " takes a temperature in degrees";
                return false;
            }
            // The 0.01 degree registers are 16 bits wide.
            if (!(t >= kMinDegrees && t <= kMaxDegrees)) {
                error = a + " takes -327.68 to 327.67 degrees";
                return false;
            }
        } else if (a == "--restart-code" || a == "--reset-code") {
            const auto code = protocol::ParseCodeWord(v);
            if (!code) {
                error = a + " takes a hex word such as 0x5AA5";
                return false;
            }
            (a == "--restart-code" ? o.codes.restart : o.codes.commReset) = *code;
        } else if (a == "--control") {
            o.control = v;
        } else if (a == "--tcp") {
            const auto colon = v.rfind(':');
            int port = -1;
            if (colon == std::string::npos || colon == 0 || !ToInt(v.substr(colon + 1), port) ||
                port < 0 || port > 65535) {
                error = "--tcp takes HOST:PORT";
                return false;
            }
            o.tcpHost = v.substr(0, colon);
            o.tcpPort = port;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    if (o.link.empty()) {
        error = "--link PATH is required";
        return false;
    }
    return true;
}
