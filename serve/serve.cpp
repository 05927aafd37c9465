#include "serve.h"

#include "exit_status.h"
#include "http_server.h"
#include "serve_line.h"
#include "serve_metrics.h"
#include "stop_signal.h"
#include "value_io.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;
using protocol::ValueInfo;

// How long the threads get to finish a poll in progress after SIGTERM; the process ends
// then anyway.
constexpr auto kStopGrace = std::chrono::milliseconds(300);
constexpr auto kReopenEvery = std::chrono::seconds(1);

ModuleMetrics::Result ResultOf(int status, const ReadFailure& f) {
    if (status == kException)
        return ModuleMetrics::Result::Exception;
    return f.badCrc ? ModuleMetrics::Result::Crc : ModuleMetrics::Result::Timeout;
}

constexpr protocol::ValueId kCh1 = protocol::Id("ch1");
constexpr protocol::ValueId kCh2 = protocol::Id("ch2");
constexpr protocol::ValueId kModuleTemp = protocol::Id("module-temp");
constexpr protocol::ValueId kHardwareId = protocol::Id("id");

bool Is(const ValueInfo* v, protocol::ValueId id) {
    return v == &protocol::Row(id);
}

ModuleMetrics::Sample SampleOf(const std::vector<ValueRow>& rows) {
    ModuleMetrics::Sample s;
    for (const auto& [v, r] : rows) {
        const bool number = r.kind == protocol::Reading::Number;
        if (Is(v, kCh1) || Is(v, kCh2)) {
            const std::size_t c = Is(v, kCh1) ? 0 : 1;
            s.channelRead[c] = true;
            if (number)
                s.channel[c] = r.number;
        } else if (Is(v, kModuleTemp)) {
            if (number)
                s.moduleTemp = r.number;
        } else if (Is(v, kHardwareId)) {
            s.id = r.text;
        }
    }
    return s;
}

double UnixTime() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One line: its link, its modules, its own thread.
class LinePoller {
public:
    LinePoller(ServeLine line, std::vector<const ValueInfo*> values, ServeMetrics& metrics,
               double interval)
        : line_(std::move(line)), values_(std::move(values)),
          intervalMs_(static_cast<long long>(std::llround(interval * 1000))) {
        for (int address : line_.addresses)
            modules_.push_back(std::make_unique<ModuleMetrics>(
                metrics, line_.port, address,
                line_.o.model.empty() ? std::string("unknown") : line_.o.model));
        oneFrameRefused_.assign(modules_.size(), false);
        PlanOneFrame();
    }

    void Run() {
        const auto start = Clock::now();
        for (long long tick = 0; !StopAsked();) {
            for (std::size_t i = 0; i < modules_.size() && !StopAsked(); ++i)
                Poll(i);
            // A fixed schedule; ticks missed behind a slow line are skipped.
            const long long elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            tick = std::max(tick + 1, elapsed / std::max(intervalMs_, 1LL) + 1);
            WaitUntil(start + std::chrono::milliseconds(intervalMs_ * tick));
        }
        link_.reset(); // the port and its lock released before the process ends
    }

private:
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
        link_ = ModbusLink::Open(line_.o, error);
        if (link_ && reported_) {
            std::fprintf(stderr, "tm60ctl: %s is back\n", line_.port.c_str());
            reported_ = false;
        } else if (!link_ && !reported_) {
            std::fprintf(stderr, "tm60ctl: %s; trying again every second\n", error.c_str());
            reported_ = true;
        }
    }

    void Poll(std::size_t i) {
        ModuleMetrics& module = *modules_[i];
        if (!link_ && Clock::now() >= nextOpen_)
            Open();
        if (!link_) {
            module.Missed(ModuleMetrics::Result::Timeout);
            return;
        }
        std::vector<ValueRow> rows;
        ReadFailure f;
        const int status = Read(i, rows, f);
        if (status == kDone) {
            module.Answered(SampleOf(rows), UnixTime());
            return;
        }
        if (status == kStopped)
            return;
        module.Missed(ResultOf(status, f));
        if (f.gone) {
            std::fprintf(stderr, "tm60ctl: %s; trying to reopen it every second\n",
                         f.message.c_str());
            reported_ = true;
            link_.reset();
            nextOpen_ = Clock::now() + kReopenEvery;
        }
    }

    // The values in one frame, from the lowest register to the highest, where that span is
    // short; a module that refuses such a read is read in the frames of ReadValues (one
    // per run of neighbouring registers) from then on.
    int Read(std::size_t i, std::vector<ValueRow>& rows, ReadFailure& f) {
        const int address = line_.addresses[i];
        if (span_ == 0 || oneFrameRefused_[i])
            return ReadValues(*link_, address, line_.o, values_, rows, &f);
        const ExchangeResult r = link_->Exchange(
            protocol::ReadRequest(static_cast<std::uint8_t>(address), first_, span_));
        if (r.status == ExchangeResult::Exception) {
            std::fprintf(stderr,
                         "tm60ctl: address %d on %s refuses a read of %u registers; reading it "
                         "in smaller frames from now on\n",
                         address, line_.port.c_str(), static_cast<unsigned>(span_));
            oneFrameRefused_[i] = true;
            return ReadValues(*link_, address, line_.o, values_, rows, &f);
        }
        if (r.status != ExchangeResult::Ok) {
            f.message = r.message;
            f.gone = r.gone;
            f.badCrc = r.badCrc;
            return StatusOf(r);
        }
        for (const ValueInfo* v : values_) {
            const auto at = protocol::RegisterOf(*v, line_.o.modelIndex, line_.o.fine).address;
            rows.emplace_back(v, DecodeWord(*v, r.words.at(at - first_), line_.o));
        }
        return kDone;
    }

    // The one frame's registers; a span of 0 where the values need more than one frame
    // anyway or already have one run.
    void PlanOneFrame() {
        std::vector<std::uint16_t> regs;
        for (const ValueInfo* v : values_)
            regs.push_back(protocol::RegisterOf(*v, line_.o.modelIndex, line_.o.fine).address);
        std::sort(regs.begin(), regs.end());
        regs.erase(std::unique(regs.begin(), regs.end()), regs.end());
        if (regs.empty())
            return;
        const int span = regs.back() - regs.front() + 1;
        if (span <= kOneFrameSpan && span > static_cast<int>(regs.size())) {
            first_ = regs.front();
            span_ = static_cast<std::uint16_t>(span);
        }
    }

    // Registers one frame may cover: 0x0020-0x0029 and a little more.
    static constexpr int kOneFrameSpan = 16;

    ServeLine line_;
    std::vector<const ValueInfo*> values_;
    std::uint16_t first_ = 0;
    std::uint16_t span_ = 0;
    std::vector<bool> oneFrameRefused_;
    long long intervalMs_;
    std::vector<std::unique_ptr<ModuleMetrics>> modules_;
    std::unique_ptr<ModbusLink> link_;
    Clock::time_point nextOpen_{};
    bool reported_ = false;
};

// The values polled: those of --values (the module's own temperature only where the model
// has it, unless named), and the ID for tm60_info.
bool ServeValues(const Options& o, std::vector<const ValueInfo*>& out) {
    std::vector<std::string> names;
    std::stringstream in(o.serveValues);
    for (std::string name; std::getline(in, name, ',');)
        names.push_back(name);
    for (const std::string& name : names) {
        const ValueInfo* v = protocol::ValueNamed(name);
        if (!v || !(Is(v, kCh1) || Is(v, kCh2) || Is(v, kModuleTemp))) {
            Error("--values takes ch1, ch2 and module-temp, not \"" + name + "\"");
            return false;
        }
    }
    const ValueInfo* moduleTemp = protocol::ValueNamed("module-temp");
    if (!o.serveValuesGiven && o.modelIndex >= 0 &&
        !protocol::OfferedBy(*moduleTemp, o.modelIndex, o.fine))
        names.erase(std::remove(names.begin(), names.end(), "module-temp"), names.end());
    names.push_back("id");
    return SelectValues(o, names, false, out);
}

} // namespace

int Serve(const Options& o) {
    if (o.serveLines.empty()) {
        Error("serve needs at least one --line PORT[@BAUD[/8N1]]=ADDRESSES");
        return kUsage;
    }
    std::string error;
    if (!CheckListenAddress(o.listen, error)) {
        Error(error);
        return kUsage;
    }
    std::vector<const ValueInfo*> values;
    if (!ServeValues(o, values))
        return kUsage;
    std::vector<ServeLine> lines;
    for (const std::string& text : o.serveLines) {
        auto line = ParseServeLine(text, o, error);
        if (!line) {
            Error(error);
            return kUsage;
        }
        for (const ServeLine& other : lines)
            if (other.port == line->port) {
                Error("--line " + line->port + " is given twice; list all its addresses once");
                return kUsage;
            }
        lines.push_back(std::move(*line));
    }

    CatchStopSignals();
    ServeMetrics metrics;
    // Every module's series exist before the first scrape can come.
    std::vector<std::unique_ptr<LinePoller>> pollers;
    for (ServeLine& line : lines)
        pollers.push_back(
            std::make_unique<LinePoller>(std::move(line), values, metrics, o.serveInterval));
    HttpSettings http;
    http.listen = o.listen;
    const auto server = MetricsServer::Start(http, metrics.registry(), error);
    if (!server) {
        Error(error);
        return kNoAnswer;
    }
    std::fprintf(stderr, "tm60ctl: serving the metrics of %zu line(s) on http://%s/metrics\n",
                 pollers.size(), o.listen.c_str());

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
    ::_exit(kDone);
}

} // namespace cli
