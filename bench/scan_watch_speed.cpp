// tm60ctl scan and watch at scale, against tm60-sim processes on ptys:
//   scan   1 silent port against 8 silent ports scanned in parallel, and against the
//          schedule predicted from the probes and their time-outs
//   watch  samples a second with --interval 0 at 9600 and 115200 baud (a pseudo-terminal
//          has no line time, so no wire limit is set against them), and a long watch of
//          two values at 0.1 s with its memory and CPU
#include "bench/bench_support.h"
#include "protocol/register_table.h"
#include "tests/support/sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Resident kB and CPU seconds of a process, from /proc.
std::pair<long, double> Usage(qint64 pid) {
    long rss = 0;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            rss = std::atol(line.c_str() + 6);
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return {rss, static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK))};
}

// The per-probe time-out tm60ctl uses at a rate, 8N1: request and answer (8 and 13
// bytes) and 3.5 characters of silence, 10 bits a character, plus 20 ms of answer time,
// never below 50 ms.
double Ctl(const QStringList& args, QByteArray* out = nullptr) {
    return bench::RunMs(QStringLiteral(TM60CTL_PATH), args, out, nullptr, -1);
}

double ProbeTimeoutMs(int baud) {
    const double ms = (8 + 13 + 3.5) * 10 * 1000.0 / baud + 20;
    return ms < 50 ? 50 : static_cast<int>(std::lround(ms));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int longSeconds = argc > 1 ? std::atoi(argv[1]) : 600;
    const int runs = 3;

    // Scans: 1 and 8 silent ports, every rate of the module each (the default).
    std::vector<std::unique_ptr<SimProcess>> silent;
    for (int i = 0; i < 8; ++i)
        silent.push_back(std::make_unique<SimProcess>(std::vector<std::string>{"--silent"}, 0));
    QString eight;
    for (const auto& s : silent)
        eight += (eight.isEmpty() ? "" : ",") + QString::fromStdString(s->link());
    std::vector<double> one, all;
    for (int i = 0; i < runs; ++i) {
        one.push_back(Ctl({"scan", "--ports", QString::fromStdString(silent[0]->link())}));
        all.push_back(Ctl({"scan", "--ports", eight}));
    }
    double predicted = 0;
    for (int baud : protocol::ModuleRates())
        predicted += ProbeTimeoutMs(baud);
    std::printf("scan.one %s\n", bench::Summary(one).c_str());
    std::printf("scan.eight %s\n", bench::Summary(all).c_str());
    std::printf("scan.ratio %.2f\n", bench::Median(all) / bench::Median(one));
    std::printf("scan.predicted_ms %.0f\n", predicted);
    std::printf("scan.vs_prediction %.3f\n", bench::Median(one) / predicted);

    // watch --interval 0: ch1 and ch2 in one frame.
    for (int baud : {9600, 115200}) {
        SimProcess sim({"--baud", std::to_string(baud)}, 0);
        QByteArray out;
        const double ms =
            Ctl({"-p", QString::fromStdString(sim.link()), "-b", QString::number(baud), "watch",
                 "--interval", "0", "--duration", "5", "--json"},
                &out);
        const double samples = static_cast<double>(out.count('\n'));
        const double rate = samples / (ms / 1000.0);
        std::printf("watch.rate_%d %.1f samples/s\n", baud, rate);
    }

    // The long watch: two values every 0.1 s.
    SimProcess sim({}, 0);
    QProcess watch;
    watch.start(QStringLiteral(TM60CTL_PATH),
                {"-p", QString::fromStdString(sim.link()), "watch", "ch1", "ch2", "--interval",
                 "0.1", "--duration", QString::number(longSeconds)});
    watch.waitForStarted();
    QThread::sleep(2);
    QCoreApplication::processEvents();
    const auto first = Usage(watch.processId());
    QElapsedTimer t;
    t.start();
    while (watch.state() != QProcess::NotRunning && t.elapsed() < (longSeconds - 3) * 1000) {
        watch.waitForReadyRead(500);
        watch.readAllStandardOutput();
    }
    const auto last = Usage(watch.processId());
    const double seconds = static_cast<double>(t.elapsed()) / 1000.0;
    watch.waitForFinished(-1);
    std::printf("watch.long_seconds %d\n", longSeconds);
    std::printf("watch.long_resident_kb start %ld, end %ld\n", first.first, last.first);
    std::printf("watch.long_cpu_percent %.2f\n", 100.0 * (last.second - first.second) / seconds);
    return 0;
}
