// tm60ctl through the line emulator at 9600 and 115200 baud, where every byte takes its
// wire time: read ch1 ch2, a full read of a TM60N, watch samples per second and the time
// from Ctrl-C to exit, each beside mbpoll and beside the wire time of the frames (the
// 3.5-character silence before each request included).
#include "bench/bench_support.h"
#include "protocol/values.h"
#include "tests/support/line_emulator.h"
#include "tests/support/sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <set>
#include <thread>

namespace {

const QString kCtl = QStringLiteral(TM60CTL_PATH);

// The wire time of the frames a -v run printed: their characters, and the silence before
// each request.
double WireMs(const QByteArray& monitor, int baud) {
    const double charMs = 10.0 * 1000.0 / baud;
    const double gapMs = baud > 19200 ? 1.75 : 3.5 * charMs;
    double ms = 0;
    for (const QByteArray& line : monitor.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 3 || (words[1] != "tx" && words[1] != "rx"))
            continue;
        ms += (static_cast<int>(words.size()) - 2) * charMs + (words[1] == "tx" ? gapMs : 0);
    }
    return ms;
}

QStringList Mbpoll(int baud, int first, int count, const QString& link) {
    return {"-m",
            "rtu",
            "-a",
            "1",
            "-b",
            QString::number(baud),
            "-P",
            "none",
            "-t",
            "4",
            "-0",
            "-r",
            QString::number(first),
            "-c",
            QString::number(count),
            link};
}

// Samples a second of a polling program over `seconds`: its lines holding `mark`.
double Rate(const QString& program, const QStringList& args, const QByteArray& mark,
            double seconds) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    p.waitForStarted();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    // From the start to the end: start-up and the stop count against the program.
    const double elapsed = static_cast<double>(t.nsecsElapsed()) / 1e9;
    const double rate = p.readAllStandardOutput().count(mark) / elapsed;
    // An answer still on its way when the program stopped must not reach the next one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return rate;
}

// From SIGINT to the end of a program waiting on a silent line.
double StopMs(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForStarted();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    QElapsedTimer t;
    t.start();
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    p.waitForFinished(30000);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Requests the tool sent while an answer was still on the wire: on a half-duplex RS-485
// line each is a collision.
int Overlaps(const std::vector<LineEmulator::Byte>& traffic, double charMs) {
    int overlaps = 0;
    for (std::size_t i = 1; i + 1 < traffic.size(); ++i) {
        if (!traffic[i].toSim || traffic[i - 1].toSim)
            continue; // the first byte of a request, after an answer's byte
        std::size_t next = i;
        while (next < traffic.size() && traffic[next].toSim)
            ++next;
        if (next == traffic.size())
            continue;
        const double before =
            std::chrono::duration<double, std::milli>(traffic[next].at - traffic[i - 1].at).count();
        overlaps += before < 2.5 * charMs; // the answer went on around the request
    }
    return overlaps;
}

void Report(int baud, const char* key, const std::vector<double>& ctl,
            const std::vector<double>& mbpoll, double wireMs) {
    std::printf("line.%d.%s %s\n", baud, key, bench::Summary(ctl).c_str());
    std::printf("line.%d.%s_mbpoll %s\n", baud, key, bench::Summary(mbpoll).c_str());
    std::printf("line.%d.%s_wire_ms %.1f\n", baud, key, wireMs);
    std::printf("line.%d.%s_ratio %.2f %.2f\n", baud, key, bench::Median(ctl) / wireMs,
                bench::Median(mbpoll) / wireMs);
}

void Measure(int baud, int runs) {
    SimProcess sim({"--model", "N", "--baud", std::to_string(baud)}, 0);
    LineEmulator line(sim.link(), sim.dir() + "/line");
    const QString link = QString::fromStdString(line.link());
    const QStringList base = {"-p", link, "-b", QString::number(baud), "-m", "N"};

    // read ch1 ch2: one block, 0x0028 and 0x0029.
    QByteArray monitor;
    bench::RunMs(kCtl, base + QStringList{"-v", "read", "ch1", "ch2"}, nullptr, &monitor);
    const double wire2 = WireMs(monitor, baud);
    std::vector<double> ctl2, mb2;
    for (int i = 0; i < runs; ++i) {
        ctl2.push_back(bench::RunMs(kCtl, base + QStringList{"read", "ch1", "ch2"}));
        mb2.push_back(bench::RunMs("mbpoll", Mbpoll(baud, 0x28, 2, link) << "-1"));
    }
    Report(baud, "read2", ctl2, mb2, wire2);

    // A full read; mbpoll reads one block a run, the same blocks.
    bench::RunMs(kCtl, base + QStringList{"-v", "read"}, nullptr, &monitor);
    const double wireAll = WireMs(monitor, baud);
    const std::vector<std::pair<int, int>> blocks = bench::RegisterBlocks(protocol::kModelN);
    std::vector<double> ctlAll, mbAll;
    for (int i = 0; i < runs; ++i) {
        ctlAll.push_back(bench::RunMs(kCtl, base + QStringList{"read"}));
        double sum = 0;
        for (const auto& [first, count] : blocks)
            sum += bench::RunMs("mbpoll", Mbpoll(baud, first, count, link) << "-1");
        mbAll.push_back(sum);
    }
    Report(baud, "full", ctlAll, mbAll, wireAll);
    std::printf("line.%d.full_frames %zu\n", baud, blocks.size());

    // watch ch1 ch2 as fast as the line allows; mbpoll at its shortest poll rate.
    const double limit = 1000.0 / wire2;
    const double charMs = 10.0 * 1000.0 / baud;
    line.ClearTraffic();
    const double ctlRate =
        Rate(kCtl, base + QStringList{"watch", "ch1", "ch2", "--interval", "0"}, "ch1 ", 5.0);
    const int ctlOverlaps = Overlaps(line.Traffic(), charMs);
    line.ClearTraffic();
    const double mbRate = Rate("mbpoll",
                               Mbpoll(baud, 0x28, 2, link) << "-l"
                                                           << "10",
                               "[40]:", 5.0);
    const int mbOverlaps = Overlaps(line.Traffic(), charMs);
    std::printf("line.%d.watch %.1f %.1f %.1f %.2f %.2f\n", baud, ctlRate, mbRate, limit,
                ctlRate / limit, mbRate / limit);
    std::printf("line.%d.watch_overlaps %d %d\n", baud, ctlOverlaps, mbOverlaps);

    // Ctrl-C on a silent line, answer time-outs of 5 s.
    sim.SetFaults("--silent");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> ctlStop, mbStop;
    for (int i = 0; i < std::min(runs, 5); ++i) {
        ctlStop.push_back(StopMs(kCtl, base + QStringList{"--timeout", "5000", "watch"}));
        mbStop.push_back(StopMs("mbpoll", Mbpoll(baud, 0x28, 2, link) << "-o"
                                                                      << "5"));
    }
    std::printf("line.%d.stop %s\n", baud, bench::Summary(ctlStop).c_str());
    std::printf("line.%d.stop_mbpoll %s\n", baud, bench::Summary(mbStop).c_str());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    for (int baud : {9600, 115200})
        Measure(baud, runs);
    return 0;
}
