// tm60ctl without Qt and serve for Prometheus: the start-up of tm60ctl beside mbpoll's in
// one run (time and peak memory, as ratios), scrape latency while every line is silent
// and beside clients that hold connections open, the time a dead module takes to show
// on a line of 32, modules a second on a line at 9600 in one frame and in two, and over a
// serve of 32 modules its memory and its CPU per polled module.
#include "bench/bench_support.h"
#include "codec/frame_codec.h"
#include "tests/support/http_get.h"
#include "tests/support/line_emulator.h"
#include "tests/support/metrics_text.h"
#include "tests/support/serve_process.h"
#include "tests/support/sim_process.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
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

// 8 idle connections and 8 that sent half a request, held open beside the scrapes.
void ScrapeBesideIdle(int scrapes) {
    std::vector<std::string> args{"--interval", "1"};
    auto sims = Lines(args, nullptr);
    ServeProcess serve(args);
    if (!serve.WaitUntilServing()) {
        std::printf("idle.error serve did not start: %s\n", serve.Log().c_str());
        return;
    }
    std::vector<int> held;
    for (int i = 0; i < 16; ++i) {
        const int fd = ConnectTo("127.0.0.1", serve.port());
        const std::string part = "GET /metrics HTTP/1.1\r\nHost: x\r\n";
        if (fd >= 0 && i % 2)
            ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
        held.push_back(fd);
    }
    std::vector<double> ms;
    for (int i = 0; i < scrapes; ++i) {
        const auto start = Clock::now();
        if (HttpGet(serve.port(), "/metrics").status == 200)
            ms.push_back(MsSince(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int fd : held)
        ::close(fd);
    std::printf("idle.scrape %s\n", bench::Summary(ms).c_str());
    std::printf("idle.scrape_max_ms %.2f\n", bench::Quantile(ms, 1.0));
}

double Metric(const ServeProcess& serve, const std::string& name,
              const std::map<std::string, std::string>& labels) {
    const auto s = Select(ParseMetrics(serve.Scrape()), name, labels);
    return s.size() == 1 ? s[0].value : -1;
}

// One line of 32 modules, 28 of them dead, at the defaults (500 ms, 2 retries) and an
// interval of 1 s: from the moment the 4 live ones fall silent to tm60_up 0 of the last.
void DeadDetection(int runs) {
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        SimProcess sim({"--address", "1-4"}, 0);
        ServeProcess serve({"--line", sim.link() + "=1-32", "--interval", "1"});
        if (!serve.WaitUntilServing()) {
            std::printf("dead.error serve did not start: %s\n", serve.Log().c_str());
            return;
        }
        // Until every dead module has been tried once.
        for (auto until = Clock::now() + std::chrono::seconds(60);
             Clock::now() < until &&
             Metric(serve, "tm60_polls_total", {{"address", "32"}, {"result", "timeout"}}) < 1;)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        if (!sim.SetFaults("--silent"))
            return;
        const auto start = Clock::now();
        for (auto until = start + std::chrono::seconds(60); Clock::now() < until;) {
            bool down = true;
            for (int a = 1; a <= 4; ++a)
                down = down && Metric(serve, "tm60_up", {{"address", std::to_string(a)}}) == 0;
            if (down) {
                ms.push_back(MsSince(start));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (run == runs - 1)
            std::printf("dead.cycle_s %.2f\n", Metric(serve, "tm60_line_cycle_seconds", {}));
    }
    std::printf("dead.detect %s\n", bench::Summary(ms).c_str());
}

// A module behind a pty that refuses reads of more than two registers, as a module
// without the one frame would, answering the others with zeros.
class RefusingModule {
public:
    RefusingModule() {
        if (::openpty(&master_, &slave_, name_, nullptr, nullptr) != 0)
            return;
        termios t{};
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
        thread_ = std::thread([this] { Run(); });
    }
    ~RefusingModule() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(master_);
        ::close(slave_);
    }
    std::string path() const { return name_; }

private:
    void Run() {
        ByteArray in;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            std::uint8_t buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0)
                in.insert(in.end(), buf, buf + n);
            while (in.size() >= 8) {
                const ByteArray q(in.begin(), in.begin() + 8);
                in.erase(in.begin(), in.begin() + 8);
                const int count = q[4] << 8 | q[5];
                ByteArray a{q[0]};
                if (count > 2)
                    a.insert(a.end(), {0x83, 0x02});
                else
                    a.insert(a.end(), {0x03, static_cast<std::uint8_t>(2 * count)});
                for (int k = 0; count <= 2 && k < 2 * count; ++k)
                    a.push_back(0);
                std::uint8_t lo, hi;
                GetCRC(a, static_cast<int>(a.size()), lo, hi);
                a.insert(a.end(), {lo, hi});
                if (::write(master_, a.data(), a.size()) < 0)
                    return;
            }
        }
    }
    int master_ = -1, slave_ = -1;
    char name_[128] = {};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Modules a second that one line at 9600 gives, polled as fast as it goes: 8 modules of
// the simulator (one frame each) and 8 of a module that refuses it (two frames), from
// the duration of a round.
void ModulesPerSecond(int seconds) {
    auto rate = [&](const std::string& device, const std::string& dir, const char* key) {
        LineEmulator line(device, dir + "/line");
        if (!line.ok()) {
            std::printf("%s.error no line emulator\n", key);
            return;
        }
        ServeProcess serve({"--line", line.link() + "@9600=1-8", "--interval", "0.1", "-m", "N"});
        if (!serve.WaitUntilServing()) {
            std::printf("%s.error serve did not start: %s\n", key, serve.Log().c_str());
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // From the rounds' own duration: the schedule's ticks would round the polls a
        // second to whole ticks.
        std::vector<double> cycle;
        for (const auto start = Clock::now(); MsSince(start) < seconds * 1000.0;) {
            cycle.push_back(Metric(serve, "tm60_line_cycle_seconds", {}));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::printf("%s %.1f\n", key, 8 / bench::Median(cycle));
    };
    SimProcess sim({"--address", "1-8"}, 0);
    rate(sim.link(), sim.dir(), "rate.one_frame");
    RefusingModule refusing;
    rate(refusing.path(), sim.dir(), "rate.two_frames");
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
    ScrapeBesideIdle(scrapes);
    DeadDetection(3);
    ModulesPerSecond(10);
    LongServe(seconds);
    return 0;
}
