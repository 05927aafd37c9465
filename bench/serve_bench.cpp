// tm60ctl without Qt and serve for Prometheus: the start-up of tm60ctl beside mbpoll's in
// one run (time and peak memory, as ratios), scrape latency while every line is silent,
// and over a serve of 32 modules its memory and its CPU per polled module.
#include "bench_support.h"
#include "http_get.h"
#include "metrics_text.h"
#include "serve_process.h"
#include "sim_process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Wall time in ms and peak resident memory in kB of one run, output discarded.
bool RunOnce(const std::vector<std::string>& argv, double& ms, long& peakKb) {
    std::vector<char*> cargv;
    std::vector<std::string> copy = argv;
    for (auto& a : copy)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvp(cargv[0], cargv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return false;
    ms = MsSince(start);
    peakKb = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

long ResidentKbOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

double CpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string f;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int k = 3; k <= 15 && fields >> f; ++k)
        if (k == 14 || k == 15)
            ticks += std::atof(f.c_str());
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double OkPolls(const ServeProcess& serve) {
    double sum = 0;
    for (const MetricSample& s :
         Select(ParseMetrics(serve.Scrape()), "tm60_polls_total", {{"result", "ok"}}))
        sum += s.value;
    return sum;
}

std::vector<std::unique_ptr<SimProcess>> Lines(std::vector<std::string>& args, const char* fault) {
    std::vector<std::unique_ptr<SimProcess>> sims;
    for (int i = 0; i < 4; ++i) {
        std::vector<std::string> simArgs{"--address", "1-8"};
        if (fault)
            simArgs.push_back(fault);
        sims.push_back(std::make_unique<SimProcess>(simArgs, 0));
        args.insert(args.end(), {"--line", sims.back()->link() + "=1-8"});
    }
    return sims;
}

void Startup(int runs) {
    std::vector<double> ctlMs, mbpollMs, ctlKb, mbpollKb;
    for (int i = 0; i < runs; ++i) {
        double ms = 0;
        long kb = 0;
        if (RunOnce({TM60CTL_PATH, "--version"}, ms, kb)) {
            ctlMs.push_back(ms);
            ctlKb.push_back(static_cast<double>(kb));
        }
        if (RunOnce({"mbpoll", "-h"}, ms, kb)) {
            mbpollMs.push_back(ms);
            mbpollKb.push_back(static_cast<double>(kb));
        }
    }
    if (ctlMs.empty() || mbpollMs.empty()) {
        std::printf("startup.error tm60ctl or mbpoll did not run\n");
        return;
    }
    std::printf("startup.tm60ctl %s\n", bench::Summary(ctlMs).c_str());
    std::printf("startup.mbpoll %s\n", bench::Summary(mbpollMs).c_str());
    std::printf("startup.ratio %.2f\n", bench::Median(ctlMs) / bench::Median(mbpollMs));
    std::printf("startup.tm60ctl_kb %.0f\n", bench::Median(ctlKb));
    std::printf("startup.mbpoll_kb %.0f\n", bench::Median(mbpollKb));
    std::printf("startup.kb_ratio %.2f\n", bench::Median(ctlKb) / bench::Median(mbpollKb));
}

void ScrapeLatency(int scrapes) {
    std::vector<std::string> args{"--interval", "1", "--timeout", "500"};
    auto sims = Lines(args, "--silent");
    ServeProcess serve(args);
    if (!serve.WaitUntilServing()) {
        std::printf("scrape.error serve did not start: %s\n", serve.Log().c_str());
        return;
    }
    std::vector<double> ms;
    for (int i = 0; i < scrapes; ++i) {
        const auto start = Clock::now();
        const HttpReply r = HttpGet(serve.port(), "/metrics");
        if (r.status == 200)
            ms.push_back(MsSince(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("scrape.silent %s\n", bench::Summary(ms).c_str());
    std::printf("scrape.silent_p99_ms %.2f\n", bench::Quantile(ms, 0.99));
    std::printf("scrape.silent_max_ms %.2f\n", bench::Quantile(ms, 1.0));
}

void LongServe(int seconds) {
    std::vector<std::string> args{"--interval", "1"};
    auto sims = Lines(args, nullptr);
    ServeProcess serve(args);
    if (!serve.WaitUntilServing()) {
        std::printf("serve.error serve did not start: %s\n", serve.Log().c_str());
        return;
    }
    // Past the first polls and the exposer's first scrapes.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double polls0 = OkPolls(serve);
    const double cpu0 = CpuSecondsOf(serve.pid());
    const long rss0 = ResidentKbOf(serve.pid());
    long rssMax = rss0;
    const auto start = Clock::now();
    while (MsSince(start) < seconds * 1000.0) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Prometheus scrapes every second too.
        serve.Scrape();
        rssMax = std::max(rssMax, ResidentKbOf(serve.pid()));
    }
    const double cpu = CpuSecondsOf(serve.pid()) - cpu0;
    const double elapsed = MsSince(start) / 1000.0;
    const double polls = OkPolls(serve) - polls0;
    std::printf("serve.seconds %.0f\n", elapsed);
    std::printf("serve.polls_per_second %.1f\n", polls / elapsed);
    std::printf("serve.resident_start_kb %ld\n", rss0);
    std::printf("serve.resident_end_kb %ld\n", ResidentKbOf(serve.pid()));
    std::printf("serve.resident_max_kb %ld\n", rssMax);
    std::printf("serve.cpu_percent %.2f\n", 100.0 * cpu / elapsed);
    std::printf("serve.cpu_us_per_poll %.0f\n", polls > 0 ? 1e6 * cpu / polls : 0.0);
}

} // namespace

// Usage: tm60-bench-serve [SERVE_SECONDS [STARTUP_RUNS [SCRAPES]]]
int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 50;
    const int scrapes = argc > 3 ? std::atoi(argv[3]) : 500;
    Startup(runs);
    ScrapeLatency(scrapes);
    LongServe(seconds);
    return 0;
}
