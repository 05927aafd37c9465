#include "serve/serve.h"

#include "cli/exit_status.h"
#include "cli/value_io.h"
#include "link/stop_signal.h"
#include "serve/http_server.h"
#include "serve/live_page.h"
#include "serve/live_state.h"
#include "serve/process_metrics.h"
#include "serve/serve_config.h"
#include "serve/serve_line.h"
#include "serve/serve_metrics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace serve {

using cli::Error;
using cli::ExchangeResult;
using cli::ModbusLink;
using cli::Request;
using cli::SleepUnlessStopped;
using cli::StopAsked;
using cli::ValueRow;

namespace {

using Clock = std::chrono::steady_clock;
using protocol::ValueInfo;

// How long the threads get to finish a poll in progress after SIGTERM; the process ends
// then anyway.
constexpr auto kStopGrace = std::chrono::milliseconds(300);
constexpr auto kReopenEvery = std::chrono::seconds(1);

// The rows of the register table with series of their own: the channels' and the
// module's temperatures, and the ID of tm60_info. Every other row is tm60_value or
// tm60_value_info under its table name. A row the table lacks does not compile.
constexpr protocol::ValueId kHardwareId = protocol::Id("id");
enum class Family { Channel1, Channel2, ModuleTemp, Identity };
struct OwnFamily {
    protocol::ValueId id;
    Family family;
};
constexpr OwnFamily kOwnFamilies[] = {
    {protocol::Id("ch1"), Family::Channel1},
    {protocol::Id("ch2"), Family::Channel2},
    {protocol::Id("module-temp"), Family::ModuleTemp},
    {kHardwareId, Family::Identity},
};
// The longest wait between two tries of a dead module.
constexpr auto kLongestBackOff = std::chrono::seconds(60);
// Registers one frame may cover: 0x0020-0x0029 and a little more.
constexpr int kOneFrameSpan = 16;
constexpr std::uint16_t kMaxRun = 16;
// Modbus exception 6: the module is busy.
constexpr int kBusy = 6;

bool Is(const ValueInfo* v, protocol::ValueId id) {
    return v == &protocol::Row(id);
}

ModuleMetrics::Result ResultOf(const ExchangeResult& r) {
    using R = ModuleMetrics::Result;
    switch (r.status) {
    case ExchangeResult::Exception:
        return R::Exception;
    case ExchangeResult::BadAnswer:
        return r.badCrc ? R::Crc : R::Garbled;
    case ExchangeResult::LineFailed:
        return R::PortGone;
    case ExchangeResult::Ok:
    case ExchangeResult::NoAnswer:
    case ExchangeResult::Stopped:
        break;
    }
    return R::Timeout;
}

std::optional<Family> FamilyOf(const ValueInfo* v) {
    for (const OwnFamily& f : kOwnFamilies)
        if (Is(v, f.id))
            return f.family;
    return std::nullopt;
}

ModuleMetrics::Sample SampleOf(const std::vector<ValueRow>& rows) {
    ModuleMetrics::Sample s;
    for (const auto& [v, r] : rows) {
        const bool number = r.kind == protocol::Reading::Number;
        const std::optional<Family> family = FamilyOf(v);
        if (family == Family::Channel1 || family == Family::Channel2) {
            const std::size_t c = family == Family::Channel1 ? 0 : 1;
            s.channelRead[c] = true;
            if (number)
                s.channel[c] = r.number;
        } else if (family == Family::ModuleTemp) {
            s.moduleTempRead = true;
            if (number)
                s.moduleTemp = r.number;
        } else if (family == Family::Identity) {
            s.id = r.text;
        } else {
            ModuleMetrics::Other o{v->name, std::nullopt, {}};
            if (number)
                o.number = r.number;
            else if (r.kind == protocol::Reading::Integer)
                o.number = static_cast<double>(r.integer);
            else if (r.kind == protocol::Reading::Text)
                o.text = r.text;
            s.others.push_back(std::move(o));
        }
    }
    return s;
}

double UnixTime() {
    return UnixNow();
}

// A poll's values for the live page; the ID is the module's, not a value.
std::vector<LiveValue> LiveValuesOf(const std::vector<ValueRow>& rows) {
    std::vector<LiveValue> out;
    for (const auto& [v, r] : rows) {
        if (Is(v, kHardwareId))
            continue;
        LiveValue live;
        live.name = v->name;
        live.unit = v->unit;
        switch (r.kind) {
        case protocol::Reading::Number:
            live.number = r.number;
            break;
        case protocol::Reading::Integer:
            live.number = static_cast<double>(r.integer);
            break;
        case protocol::Reading::SensorError:
            live.sensorError = true;
            break;
        case protocol::Reading::Text:
        case protocol::Reading::Undecoded:
            live.text = r.text;
            break;
        }
        out.push_back(std::move(live));
    }
    return out;
}

std::string IdOf(const std::vector<ValueRow>& rows) {
    for (const auto& [v, r] : rows)
        if (Is(v, kHardwareId))
            return r.text;
    return {};
}

// A line as the live page shows it, before any poll.
LiveLine LiveLineOf(const ServeLine& line, double interval,
                    const std::vector<const ValueInfo*>& values) {
    LiveLine out;
    out.port = line.port;
    if (line.port.rfind("tcp://", 0) != 0) {
        out.baud = line.o.baud;
        out.framing = "8";
        out.framing +=
            line.o.parity.empty()
                ? 'N'
                : static_cast<char>(std::toupper(static_cast<unsigned char>(line.o.parity[0])));
        out.framing += std::to_string(line.o.stopBits);
    }
    out.interval = interval;
    out.timeout = line.o.timeoutMs / 1000.0;
    std::vector<std::string> numbers;
    for (const ValueInfo* v : values) {
        if (Is(v, kHardwareId) ||
            (v->type != protocol::Type::Signed && v->type != protocol::Type::Unsigned))
            continue;
        numbers.push_back(v->name);
        const int scale = protocol::RegisterOf(*v, line.o.modelIndex, line.o.fine).scale;
        out.decimals[v->name] = scale >= 100 ? 2 : scale >= 10 ? 1 : 0;
    }
    for (const ServeModule& m : line.modules) {
        LiveModule live;
        live.address = m.address;
        live.name = m.name;
        live.labels = m.labels;
        if (line.o.modelIndex >= 0)
            live.model = cli::ModelName(line.o.modelIndex);
        live.numbers = numbers;
        out.modules.push_back(std::move(live));
    }
    return out;
}

double SecondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

prometheus::Labels LabelsOf(const ServeModule& m) {
    prometheus::Labels labels(m.labels.begin(), m.labels.end());
    if (!m.name.empty())
        labels["name"] = m.name;
    return labels;
}

// The frames that read the values: one from the lowest register to the highest where that
// span is short (0x0020-0x0029), else one per run of neighbouring registers.
struct Frame {
    std::uint16_t first;
    std::uint16_t count;
};

std::vector<std::uint16_t> RegistersOf(const std::vector<const ValueInfo*>& values,
                                       const Options& o) {
    std::vector<std::uint16_t> regs;
    for (const ValueInfo* v : values)
        regs.push_back(protocol::RegisterOf(*v, o.modelIndex, o.fine).address);
    std::sort(regs.begin(), regs.end());
    regs.erase(std::unique(regs.begin(), regs.end()), regs.end());
    return regs;
}

std::vector<Frame> RunsOf(const std::vector<std::uint16_t>& regs) {
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < regs.size();) {
        std::size_t j = i + 1;
        while (j < regs.size() && regs[j] == regs[j - 1] + 1 && j - i < kMaxRun)
            ++j;
        frames.push_back({regs[i], static_cast<std::uint16_t>(j - i)});
        i = j;
    }
    return frames;
}

// One line: its link, its modules, its own thread.
class LinePoller {
public:
    LinePoller(ServeLine line, std::vector<const ValueInfo*> values, ServeMetrics& metrics,
               LiveState& live, double interval)
        : line_(std::move(line)), values_(std::move(values)),
          interval_(std::chrono::milliseconds(std::llround(interval * 1000))),
          lineMetrics_(metrics, line_.port, interval), live_(live),
          liveLine_(live.AddLine(LiveLineOf(line_, interval, values_))) {
        const std::string model = line_.o.model.empty() ? std::string("unknown") : line_.o.model;
        for (const ServeModule& m : line_.modules) {
            Module module;
            module.index = modules_.size();
            module.address = m.address;
            module.metrics = std::make_unique<ModuleMetrics>(metrics, line_.port, m.address, model,
                                                             LabelsOf(m), m.limits);
            modules_.push_back(std::move(module));
        }
        const auto regs = RegistersOf(values_, line_.o);
        runs_ = RunsOf(regs);
        if (!regs.empty() && runs_.size() > 1 && regs.back() - regs.front() < kOneFrameSpan)
            oneFrame_ =
                Frame{regs.front(), static_cast<std::uint16_t>(regs.back() - regs.front() + 1)};
        PortOpen(false);
    }

    void Run() {
        const auto start = Clock::now();
        const long long step = std::max<long long>(interval_.count(), 1);
        for (long long tick = 0; !StopAsked();) {
            const auto roundStart = Clock::now();
            const auto nextTick = start + std::chrono::milliseconds(step * (tick + 1));
            Round(nextTick);
            if (StopAsked())
                break;
            const double took = SecondsSince(roundStart);
            lineMetrics_.CycleTook(took);
            live_.CycleTook(liveLine_, took);
            if (Clock::now() > nextTick) {
                lineMetrics_.Overran();
                live_.Overran(liveLine_);
                if (!overrunReported_)
                    std::fprintf(stderr,
                                 "tm60ctl: %s cannot keep its interval of %.3g s: a round of "
                                 "its %zu module(s) took %.3g s\n",
                                 line_.port.c_str(), step / 1000.0, modules_.size(), took);
                overrunReported_ = true;
            } else {
                overrunReported_ = false;
            }
            // A fixed schedule; ticks missed behind a slow line are skipped.
            const long long elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            tick = std::max(tick + 1, elapsed / step + 1);
            WaitUntil(start + std::chrono::milliseconds(step * tick));
        }
        link_.reset(); // the port and its lock released before the process ends
    }

private:
    struct Module {
        std::size_t index = 0; // in the line's list
        int address = 0;
        std::unique_ptr<ModuleMetrics> metrics;
        bool oneFrameRefused = false;
        Clock::time_point nextTry{}; // a dead module's next try
        Clock::duration wait{};      // and the wait before it
        int backOff = 0;             // a dead module's rounds between tries, doubling
        bool polled = false;
    };

    bool Dead(const Module& m) const { return m.metrics->missedInARow() > 0; }

    // The live modules with their retries; then the dead ones that are due, one try each,
    // in what is left of the round, so that they never hold up a live one. Where a try
    // never fits (an interval shorter than a time-out), one a round that has waited its
    // wait twice over is tried anyway, so that a dead module can come back. A module
    // not polled yet gets one try, and so does a live one after a live one that did not
    // answer: a line gone quiet as a whole (a cut cable) shows in one try a module, not
    // in all their retries.
    void Round(Clock::time_point nextTick) {
        std::vector<std::size_t> dead;
        bool lineQuiet = false;
        for (std::size_t i = 0; i < modules_.size() && !StopAsked(); ++i) {
            Module& m = modules_[i];
            if (Dead(m)) {
                dead.push_back(i);
            } else {
                lineQuiet = !Poll(m, m.polled && !lineQuiet ? line_.o.retries : 0);
                m.polled = true;
            }
        }
        const auto oneTry = std::chrono::milliseconds(line_.o.timeoutMs);
        // Whether a try never fits beside the live modules, the round being too short.
        const bool neverFits = Clock::now() + oneTry > nextTick;
        bool forced = false;
        for (std::size_t i : dead) {
            if (StopAsked())
                return;
            Module& m = modules_[i];
            const auto now = Clock::now();
            if (now < m.nextTry)
                continue;
            if (now + oneTry > nextTick) {
                const bool overdue =
                    now >= m.nextTry + std::max<Clock::duration>(m.wait, interval_);
                if (!neverFits || forced || !overdue)
                    continue;
                forced = true;
            }
            Poll(m, 0);
        }
    }

    // Sleeps until `when`; a line that is gone is tried again every second meanwhile.
    void WaitUntil(Clock::time_point when) {
        while (!StopAsked()) {
            const auto now = Clock::now();
            if (now >= when)
                return;
            auto until = when;
            if (!link_) {
                if (now >= nextOpen_)
                    Open();
                if (!link_)
                    until = std::min(when, nextOpen_);
            }
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (ms > 0 && !SleepUnlessStopped(ms))
                return;
        }
    }

    void Open() {
        nextOpen_ = Clock::now() + kReopenEvery;
        std::string error;
        Options o = line_.o;
        o.retries = 0;
        link_ = ModbusLink::Open(o, error);
        PortOpen(link_ != nullptr);
        if (link_ && reported_) {
            std::fprintf(stderr, "tm60ctl: %s is back\n", line_.port.c_str());
            reported_ = false;
        } else if (!link_ && !reported_) {
            std::fprintf(stderr, "tm60ctl: %s; trying again every second\n", error.c_str());
            reported_ = true;
        }
    }

    // Whether anything answered (an exception or a garbled answer is something).
    bool Poll(Module& m, int retries) {
        if (!link_ && Clock::now() >= nextOpen_)
            Open();
        if (!link_) {
            Missed(m, ModuleMetrics::Result::PortGone);
            return false;
        }
        std::vector<ValueRow> rows;
        const ExchangeResult r = Read(m, retries, rows);
        if (r.status == ExchangeResult::Ok) {
            const double now = UnixTime();
            m.metrics->Answered(SampleOf(rows), now);
            live_.Answered(liveLine_, m.index, LiveValuesOf(rows), IdOf(rows), now);
            m.backOff = 0;
            return true;
        }
        if (r.status == ExchangeResult::Stopped)
            return true;
        Missed(m, ResultOf(r));
        if (r.status == ExchangeResult::LineFailed) {
            std::fprintf(stderr, "tm60ctl: %s; trying to reopen it every second\n",
                         r.message.c_str());
            reported_ = true;
            link_.reset();
            PortOpen(false);
            nextOpen_ = Clock::now() + kReopenEvery;
        }
        return r.status == ExchangeResult::Exception || r.status == ExchangeResult::BadAnswer;
    }

    void PortOpen(bool open) {
        lineMetrics_.PortOpen(open);
        live_.PortOpen(liveLine_, open);
    }

    void Missed(Module& m, ModuleMetrics::Result why) {
        m.metrics->Missed(why);
        live_.Missed(liveLine_, m.index, why, ModuleMetrics::kMissesUntilGone, UnixTime());
        // The port's fault, not the module's: tried as soon as the port is back.
        if (why == ModuleMetrics::Result::PortGone)
            return;
        // Tried again in the next round, then after 2, 4, 8 ... rounds.
        m.wait = std::min<Clock::duration>(interval_ * m.backOff, kLongestBackOff);
        m.nextTry = Clock::now() + m.wait;
        m.backOff = std::max(1, std::min(m.backOff * 2, 1 << 16));
    }

    // The link is opened without retries, so that a dead module gets one try and a live
    // one the line's retries: silence, a bad answer and a busy module are tried again.
    ExchangeResult Exchange(int address, Frame f, int retries) {
        const Request q =
            protocol::ReadRequest(static_cast<std::uint8_t>(address), f.first, f.count);
        for (int attempt = 0;; ++attempt) {
            ExchangeResult r = link_->Exchange(q);
            const bool again = r.status == ExchangeResult::NoAnswer ||
                               r.status == ExchangeResult::BadAnswer ||
                               (r.status == ExchangeResult::Exception && r.exceptionCode == kBusy);
            if (!again || attempt >= retries || StopAsked())
                return r;
        }
    }

    // A module that refuses the one frame with an exception is read in runs from then on.
    ExchangeResult Read(Module& m, int retries, std::vector<ValueRow>& rows) {
        std::map<std::uint16_t, std::uint16_t> words;
        std::vector<Frame> frames = runs_;
        if (oneFrame_ && !m.oneFrameRefused) {
            ExchangeResult r = Exchange(m.address, *oneFrame_, retries);
            // Illegal function, address or value: the module has no such read. Busy is
            // not a refusal.
            if (r.status == ExchangeResult::Exception && r.exceptionCode >= 1 &&
                r.exceptionCode <= 3) {
                std::fprintf(stderr,
                             "tm60ctl: address %d on %s refuses a read of %u registers; reading "
                             "it in smaller frames from now on\n",
                             m.address, line_.port.c_str(),
                             static_cast<unsigned>(oneFrame_->count));
                m.oneFrameRefused = true;
            } else {
                if (r.status != ExchangeResult::Ok)
                    return r;
                for (std::uint16_t k = 0; k < oneFrame_->count; ++k)
                    words[static_cast<std::uint16_t>(oneFrame_->first + k)] = r.words.at(k);
                frames.clear();
            }
        }
        for (const Frame& f : frames) {
            ExchangeResult r = Exchange(m.address, f, retries);
            if (r.status != ExchangeResult::Ok)
                return r;
            for (std::uint16_t k = 0; k < f.count; ++k)
                words[static_cast<std::uint16_t>(f.first + k)] = r.words.at(k);
        }
        for (const ValueInfo* v : values_) {
            const auto at = protocol::RegisterOf(*v, line_.o.modelIndex, line_.o.fine).address;
            rows.emplace_back(v, DecodeWord(*v, words[at], line_.o));
        }
        ExchangeResult ok;
        ok.status = ExchangeResult::Ok;
        return ok;
    }

    ServeLine line_;
    std::vector<const ValueInfo*> values_;
    std::chrono::milliseconds interval_;
    LineMetrics lineMetrics_;
    LiveState& live_;
    std::size_t liveLine_;
    std::vector<Module> modules_;
    std::vector<Frame> runs_;
    std::optional<Frame> oneFrame_;
    std::unique_ptr<ModbusLink> link_;
    Clock::time_point nextOpen_{};
    bool reported_ = false;
    bool overrunReported_ = false;
};

// The values polled: those named, or else the register table's temperatures (the rows
// with a sensor-error value) that the model has, and the ID for tm60_info; false, with
// the message printed, for a name the table lacks or the model cannot give.
bool ServeValues(const Options& o, const std::string& list, bool given,
                 std::vector<const ValueInfo*>& out) {
    std::vector<std::string> names;
    std::stringstream in(list);
    if (given)
        for (std::string name; std::getline(in, name, ',');)
            names.push_back(name);
    else
        for (const ValueInfo& v : protocol::Values())
            if (v.sentinel && (o.modelIndex < 0 || protocol::OfferedBy(v, o.modelIndex, o.fine)))
                names.push_back(v.name);
    for (const std::string& name : names)
        if (!protocol::ValueNamed(name)) {
            Error("--values takes the values of tm60ctl names (ch1, ch2, module-temp, b1 ...), "
                  "not \"" +
                  name + "\"");
            return false;
        }
    names.push_back(protocol::Row(kHardwareId).name);
    return SelectValues(o, names, false, out);
}

} // namespace

int Serve(const cli::Options& o) {
    std::string error;
    ServeConfig config;
    if (!o.serveConfig.empty() && !ReadServeConfig(o.serveConfig, o, config, error)) {
        Error(error);
        return cli::kUsage;
    }
    if (config.lines.empty() && o.serveLines.empty()) {
        Error("serve needs --config FILE or at least one --line PORT[@BAUD[/8N1]]=ADDRESSES");
        return cli::kUsage;
    }
    const std::string listen = o.listenGiven || config.listen.empty() ? o.listen : config.listen;
    if (!CheckListenAddress(listen, error)) {
        Error(error);
        return cli::kUsage;
    }
    HttpSettings http;
    http.listen = listen;
    const std::string webConfig = o.webConfig.empty() ? config.webConfig : o.webConfig;
    if (!webConfig.empty() && !ReadWebConfig(webConfig, http, error)) {
        Error(error);
        return cli::kUsage;
    }
    std::vector<ServeLine> lines = std::move(config.lines);
    for (const std::string& text : o.serveLines) {
        auto line = ParseServeLine(text, o, error);
        if (!line) {
            Error(error);
            return cli::kUsage;
        }
        for (const ServeLine& other : lines)
            if (other.port == line->port) {
                Error("--line " + line->port + " is given twice; list all its addresses once");
                return cli::kUsage;
            }
        lines.push_back(std::move(*line));
    }
    std::vector<std::vector<const ValueInfo*>> values(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ServeLine& line = lines[i];
        const bool own = !line.values.empty();
        if (!ServeValues(line.o, own ? line.values : o.serveValues, own || o.serveValuesGiven,
                         values[i]))
            return cli::kUsage;
    }

    cli::CatchStopSignals();
    ServeMetrics metrics(TM60_VERSION);
    const auto live =
        std::make_shared<LiveState>(config.history > 0 ? config.history : kHistorySeconds);
    // Every module's series exist before the first scrape can come.
    std::vector<std::unique_ptr<LinePoller>> pollers;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double interval = lines[i].interval > 0 ? lines[i].interval : o.serveInterval;
        pollers.push_back(std::make_unique<LinePoller>(std::move(lines[i]), std::move(values[i]),
                                                       metrics, *live, interval));
    }
    bool badTls = false;
    const auto server =
        MetricsServer::Start(http, {metrics.registry(), std::make_shared<ProcessMetrics>()}, error,
                             badTls, std::make_shared<LivePage>(live));
    if (!server) {
        Error(error);
        // A bad certificate stays bad on every restart; a taken port may not.
        return badTls ? cli::kUsage : cli::kNoAnswer;
    }
    std::fprintf(stderr,
                 "tm60ctl: serving the metrics of %zu line(s) on %s://%s/metrics and the live "
                 "page on %s://%s/\n",
                 pollers.size(), http.certPem.empty() ? "http" : "https", listen.c_str(),
                 http.certPem.empty() ? "http" : "https", listen.c_str());

    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = pollers.size();
    std::vector<std::thread> threads;
    for (auto& poller : pollers)
        threads.emplace_back([&, p = poller.get()] {
            p->Run();
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            finished.notify_all();
        });

    while (SleepUnlessStopped(3600 * 1000)) {
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait_for(lock, kStopGrace, [&] { return running == 0; });
    }
    // Neither a poll still waiting for its answer nor the HTTP server's connections hold
    // anything that needs more than the kernel's clean-up.
    std::fflush(stderr);
    ::_exit(cli::kDone);
}

} // namespace serve
