/*
 * Builds the process metrics afresh on each Collect from /proc/self and the system's limits; only
 * the start time is kept, taken from the wall clock when the object is constructed. If the stat
 * line cannot be read or is too short, the result is an empty list rather than metrics with
 * made-up zeros.
 */
#include "serve/process_metrics.h"

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace serve {

namespace {

prometheus::MetricFamily One(const char* name, const char* help, prometheus::MetricType type,
                             double value) {
    prometheus::MetricFamily f;
    f.name = name;
    f.help = help;
    f.type = type;
    prometheus::ClientMetric m;
    // ClientMetric has a separate slot per type, so the value must go into the one that matches
    // the family's type.
    if (type == prometheus::MetricType::Counter)
        m.counter.value = value;
    else
        m.gauge.value = value;
    f.metric.push_back(m);
    return f;
}

double OpenDescriptors() {
    DIR* d = ::opendir("/proc/self/fd");
    if (!d)
        return 0;
    double n = 0;
    // Skips the "." and ".." entries; the rest are named by descriptor number.
    while (const dirent* e = ::readdir(d))
        n += e->d_name[0] != '.';
    ::closedir(d);
    return n - 1; // the directory's own descriptor
}

} // namespace

ProcessMetrics::ProcessMetrics()
    : started_(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                   .count()) {}

std::vector<prometheus::MetricFamily> ProcessMetrics::Collect() const {
    using prometheus::MetricType;
    std::vector<prometheus::MetricFamily> out;
    std::ifstream in("/proc/self/stat");
    std::string stat;
    std::getline(in, stat);
    // The command's name, in parentheses, may hold spaces: the fields follow its ")".
    const auto close = stat.rfind(')');
    // Also the way out when the file could not be opened, as stat is then empty.
    if (close == std::string::npos)
        return out;
    // Skips the parenthesis and the space after it. Field n is then f[n - 3], so user time, field
    // 14, is f[11].
    std::istringstream fields(stat.substr(close + 2));
    std::vector<std::string> f;
    for (std::string x; fields >> x;)
        f.push_back(x);
    // Field 3 of proc(5) is f[0].
    if (f.size() < 22)
        return out;
    // CPU times are in clock ticks: 250 + 50 at 100 per second gives 3 s. Resident size is in
    // pages, while virtual size is already in bytes.
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    const double page = static_cast<double>(::sysconf(_SC_PAGESIZE));
    out.push_back(One("process_cpu_seconds_total", "Total user and system CPU time in seconds",
                      MetricType::Counter, (std::stod(f[11]) + std::stod(f[12])) / tick));
    out.push_back(One("process_start_time_seconds",
                      "Start time of the process since the Unix epoch in seconds",
                      MetricType::Gauge, started_));
    out.push_back(One("process_virtual_memory_bytes", "Virtual memory size in bytes",
                      MetricType::Gauge, std::stod(f[20])));
    out.push_back(One("process_resident_memory_bytes", "Resident memory size in bytes",
                      MetricType::Gauge, std::stod(f[21]) * page));
    out.push_back(One("process_open_fds", "Number of open file descriptors", MetricType::Gauge,
                      OpenDescriptors()));
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0)
        out.push_back(One("process_max_fds", "Maximum number of open file descriptors",
                          MetricType::Gauge, static_cast<double>(limit.rlim_cur)));
    return out;
}

} // namespace serve
