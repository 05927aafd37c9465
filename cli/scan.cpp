#include "cli/scan.h"

#include "link/module_rates.h"

#include "cli/exit_status.h"
#include "cli/option_checks.h"
#include "cli/output.h"
#include "cli/result.h"
#include "cli/time_text.h"
#include "link/modbus_link.h"
#include "link/port_name.h"
#include "link/stop_signal.h"
#include "protocol/values.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define isatty _isatty
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

struct ScanOptions {
    std::string ports;                 // comma-separated paths or COMn; empty: the port table
    std::string bauds;                 // comma-separated rates; empty: the module's, fastest first
    std::vector<std::string> parities; // empty: --parity
    std::string addresses = "0";       // "0", "1-247", "1,5,10-20"
    bool first = false;
};

// The answer time of the module on top of the line time.
constexpr double kAnswerMs = 20;
constexpr int kMinTimeoutMs = 50;
// Bits a character takes on the line: start, 8 data, parity or not, 1 or 2 stop bits.
int BitsPerChar(const std::string& parity, int stopBits) {
    return 1 + 8 + (parity == "none" ? 0 : 1) + stopBits;
}

// The width of the terminal on stderr; 80 when it does not say.
int TerminalColumns() {
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size{};
    if (::ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    if (const char* columns = std::getenv("COLUMNS")) {
        const int n = std::atoi(columns);
        if (n > 0)
            return n;
    }
    return 80;
}

// The longest of the progress texts, most detailed first, that fits `width` columns; the
// last one cut to fit. All of them are ASCII: a byte a column.
std::string Fitting(const std::vector<std::string>& texts, std::size_t width) {
    for (const std::string& t : texts)
        if (t.size() <= width)
            return t;
    return texts.back().substr(0, width);
}

struct Setting {
    int baud;
    std::string parity;
};

struct Found {
    std::string port;
    int baud;
    std::string parity;
    int stopBits;
    int address;
    long long id; // -1: not told
};

class Scanner {
public:
    Scanner(const Options& o, bool first, std::vector<std::pair<std::string, std::string>> ports,
            std::vector<Setting> settings, std::vector<int> addresses)
        : o_(o), first_(first), ports_(std::move(ports)), settings_(std::move(settings)),
          addresses_(std::move(addresses)) {}

    int Run() {
        total_ = static_cast<long long>(ports_.size()) * static_cast<long long>(settings_.size()) *
                 static_cast<long long>(addresses_.size());
        start_ = Clock::now();
        std::vector<std::thread> workers;
        for (const auto& port : ports_)
            workers.emplace_back([this, port] { ScanPort(port.first, port.second); });
        const bool bar = ::isatty(2) != 0;
        std::thread progress;
        std::atomic<bool> done{false};
        if (bar)
            progress = std::thread([&] {
                while (!done.load()) {
                    Draw();
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
        for (std::thread& w : workers)
            w.join();
        done = true;
        if (progress.joinable()) {
            progress.join();
            ClearBar();
        }
        if (StopAsked()) {
            ErrorPrintf("tm60ctl: scan stopped: %zu module(s) found so far\n", found_.size());
            return kStopped;
        }
        if (found_.empty()) {
            ErrorPrintf("tm60ctl: no module found on %zu port(s)\n", ports_.size());
            return kNoAnswer;
        }
        return kDone;
    }

private:
    int TimeoutMs(const Setting& s) const {
        if (o_.timeoutGiven)
            return o_.timeoutMs;
        // Request and answer (8 and 13 bytes) and the 3.5 characters of silence.
        const double chars = 8 + 13 + 3.5;
        const double ms = chars * BitsPerChar(s.parity, o_.stopBits) * 1000.0 / s.baud + kAnswerMs;
        return std::max(kMinTimeoutMs, static_cast<int>(std::lround(ms)));
    }

    void ScanPort(const std::string& name, const std::string& path) {
        for (const Setting& s : settings_) {
            if (Stopping())
                return;
            Options one = o_;
            one.port = path;
            one.baud = s.baud;
            one.parity = s.parity;
            one.timeoutMs = TimeoutMs(s);
            one.retries = 0;
            one.verbose = false;
            std::string error;
            auto link = ModbusLink::Open(one, error);
            if (!link) {
                Report("tm60ctl: " + name + " skipped: " + error + "\n");
                done_ += static_cast<long long>(addresses_.size()) *
                         static_cast<long long>(settings_.size());
                return;
            }
            for (int address : addresses_) {
                if (Stopping())
                    return;
                current_.store(s.baud);
                currentAddress_.store(address);
                Probe(*link, name, s, address);
                ++done_;
            }
        }
    }

    void Probe(ModbusLink& link, const std::string& name, const Setting& s, int address) {
        const std::uint16_t first = protocol::Row(protocol::Id("address")).plain.address;
        const std::uint16_t last = protocol::Row(protocol::Id("id")).plain.address;
        const ExchangeResult r =
            link.Exchange(protocol::ReadRequest(static_cast<std::uint8_t>(address), first,
                                                static_cast<std::uint16_t>(last - first + 1)));
        if (r.status != ExchangeResult::Ok && r.status != ExchangeResult::Exception)
            return;
        Found f{name, s.baud, s.parity, o_.stopBits, address, -1};
        if (r.status == ExchangeResult::Ok) {
            f.address = r.words.front();
            f.id = r.words.back();
        } else {
            f.address = r.station;
        }
        Add(f);
    }

    void Add(const Found& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Found& g : found_)
            if (g.port == f.port && g.address == f.address && g.baud == f.baud &&
                g.parity == f.parity)
                return;
        found_.push_back(f);
        ClearBarLocked();
        if (o_.json) {
            nlohmann::ordered_json j;
            j["port"] = f.port;
            j["baud"] = f.baud;
            j["parity"] = f.parity;
            // A text, as read and backup give it.
            j["stop-bits"] = std::to_string(f.stopBits);
            j["address"] = f.address;
            j["id"] = f.id >= 0 ? nlohmann::ordered_json(f.id) : nlohmann::ordered_json(nullptr);
            Out(j.dump() + "\n");
        } else {
            Out(f.port + " " + std::to_string(f.baud) + " " + f.parity + " " +
                std::to_string(f.stopBits) + " " + std::to_string(f.address) + " " +
                (f.id >= 0 ? std::to_string(f.id) : std::string("-")) + "\n");
        }
        FlushOut();
        if (first_)
            firstFound_ = true;
    }

    bool Stopping() const {
        return StopAsked() || firstFound_.load() || OutFailed() || OutClosed();
    }

    void Report(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearBarLocked();
        ErrorText(line.c_str());
    }

    void Draw() {
        std::lock_guard<std::mutex> lock(mutex_);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        const long long done = std::min(done_.load(), total_);
        const double part = total_ ? static_cast<double>(done) / static_cast<double>(total_) : 1;
        const double left = part > 0 ? elapsed / part - elapsed : 0;
        std::string bar(20, ' ');
        for (int i = 0; i < static_cast<int>(part * 20); ++i)
            bar[static_cast<std::size_t>(i)] = '#';
        char percent[8], where[48];
        std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(part * 100));
        std::snprintf(where, sizeof where, "%6d baud  address %3d", current_.load(),
                      currentAddress_.load());
        const std::string ports = std::to_string(ports_.size()) + " port(s)";
        const std::string times = Duration(elapsed) + " elapsed  " + Duration(left) + " left";
        const std::string toGo = Duration(left) + " left";
        // The last column stays free: a terminal that wraps there would start a new line
        // at every redraw.
        const auto width = static_cast<std::size_t>(std::max(TerminalColumns() - 1, 1));
        const std::string line = Fitting(
            {"[" + bar + "] " + percent + "  " + ports + "  " + where + "  " + times,
             "[" + bar + "] " + percent + "  " + where + "  " + toGo,
             std::string(percent) + "  " + where + "  " + toGo, std::string(percent) + "  " + toGo},
            width);
        // Spaces over what a longer line before left.
        const std::size_t shown = line.size(), before = std::min(barWidth_, width);
        ErrorPrintf("\r%s%*s", line.c_str(), static_cast<int>(before > shown ? before - shown : 0),
                    "");
        std::fflush(stderr);
        barShown_ = true;
        barWidth_ = shown;
    }

    void ClearBar() {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearBarLocked();
    }
    void ClearBarLocked() {
        if (!barShown_)
            return;
        ErrorPrintf("\r%*s\r", static_cast<int>(barWidth_), "");
        barShown_ = false;
        barWidth_ = 0;
    }

    const Options& o_;
    const bool first_;
    std::vector<std::pair<std::string, std::string>> ports_;
    std::vector<Setting> settings_;
    std::vector<int> addresses_;
    std::mutex mutex_;
    std::vector<Found> found_;
    std::atomic<long long> done_{0};
    long long total_ = 0;
    std::atomic<int> current_{0};
    std::atomic<int> currentAddress_{0};
    std::atomic<bool> firstFound_{false};
    bool barShown_ = false;
    std::size_t barWidth_ = 0; // columns the progress line takes
    Clock::time_point start_;
};

int Scan(const Options& o, const ScanOptions& given) {
    std::string error;
    std::vector<std::pair<std::string, std::string>> ports;
    if (given.ports.empty()) {
        ports = o.numbering.all();
    } else {
        std::stringstream in(given.ports);
        for (std::string item; std::getline(in, item, ',');) {
            const auto p = ResolvePort(item, o.numbering, error);
            if (!p || p->tcp)
                return Report(Failure{kUsage, p ? "scan takes serial ports, not tcp://" : error});
            ports.emplace_back(item, p->device);
        }
    }
    if (ports.empty())
#ifdef _WIN32
        return Report(Failure{kNoAnswer, "no COM port opens: is the adapter plugged in? (Device "
                                         "Manager, Ports (COM & LPT)); a port in use by another "
                                         "program opens for nobody else"});
#else
        return Report(Failure{kNoAnswer, "no serial port to scan (set --ports or TM60_PORTS)"});
#endif
    std::vector<int> bauds;
    if (given.bauds.empty()) {
        // Every rate the module can be set to, fastest first.
        const std::vector<int> rates = protocol::ModuleRates();
        bauds.assign(rates.rbegin(), rates.rend());
    } else {
        bauds = ParseNumberList(given.bauds, error, 50, 4000000, "--bauds");
        if (bauds.empty())
            return Report(Failure{kUsage, error});
        for (int rate : bauds)
            if (!IsModuleRate(rate))
                return Report(Failure{kUsage, "--bauds: " + std::to_string(rate) +
                                                  " is no rate of the module (" + RatesText() +
                                                  ")"});
    }
    const std::vector<int> addresses =
        ParseNumberList(given.addresses, error, 0, protocol::kLastStation, "--addresses");
    if (addresses.empty())
        return Report(Failure{kUsage, error});
    std::vector<Setting> settings;
    const std::vector<std::string> parities =
        given.parities.empty() ? std::vector<std::string>{o.parity} : given.parities;
    for (int baud : bauds)
        for (const std::string& p : parities)
            settings.push_back({baud, p});
    CatchStopSignals();
    Scanner scanner(o, given.first, std::move(ports), std::move(settings), addresses);
    return scanner.Run();
}

} // namespace

void AddScan(CLI::App& app, Command& chosen) {
    auto s = std::make_shared<ScanOptions>();
    auto* sub = app.add_subcommand("scan", "find modules on ports, rates, parities and addresses");
    sub->add_option("--ports", s->ports,
#ifdef _WIN32
                    "comma-separated COMn (default: every port from COM1 to COM256 that opens)");
#else
                    "comma-separated device paths or COMn (default: the port table)");
#endif
    sub->add_option(
        "--bauds", s->bauds,
        "comma-separated rates (default: every rate of the module, 115200 down to 600)");
    sub->add_option("--parity", s->parities, "none, odd, even; several are tried in turn")
        ->delimiter(',')
        ->check(CLI::IsMember(ParityNames()));
    sub->add_option("--addresses", s->addresses,
                    "0 (one probe a setting; the module tells its address), or a range or list "
                    "such as 1-247 or 1,5,10-20");
    sub->add_flag("--first", s->first, "stop at the first module found");
    sub->callback([s, &chosen] {
        chosen.run = [s](const Options& o) { return Scan(o, *s); };
        chosen.needsPort = false;
    });
}

} // namespace cli
