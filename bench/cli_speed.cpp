// tm60ctl at wire speed: a read of every TM60N value against tm60-sim at 9600 baud,
// beside the nominal line time of its frames, mbpoll reading the same registers (one
// block a run), and the program's own start-up.
#include "bench_support.h"
#include "sim_process.h"
#include "values.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <set>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    SimProcess sim({"--model", "N"}, 0);
    const QString link = QString::fromStdString(sim.link());
    const QString ctl = QStringLiteral(TM60CTL_PATH);
    const QStringList read = {"-p", link, "-m", "N", "read"};

    // The frames of one read, from its monitor lines: bytes on the wire both ways.
    QByteArray monitor;
    bench::RunMs(ctl, read + QStringList{"-v"}, nullptr, &monitor);
    int frames = 0, bytes = 0;
    for (const QByteArray& line : monitor.split('\n')) {
        // "MS tx|rx BYTES...": one line a frame.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 3 || (words[1] != "tx" && words[1] != "rx"))
            continue;
        frames += words[1] == "tx";
        bytes += static_cast<int>(words.size()) - 2;
    }
    const double wireMs = bytes * 10.0 * 1000.0 / 9600.0; // 10 bits a byte at 9600 baud

    std::vector<double> ctlMs, startMs, mbpollMs;
    for (int i = 0; i < runs; ++i) {
        ctlMs.push_back(bench::RunMs(ctl, read));
        startMs.push_back(bench::RunMs(ctl, {"--version"}));
    }
    // mbpoll reads one block a run: the same registers in the same blocks.
    const std::vector<std::pair<int, int>> blocks = bench::RegisterBlocks(protocol::kModelN);
    for (int i = 0; i < runs; ++i) {
        double sum = 0;
        for (const auto& [start, count] : blocks)
            sum += bench::RunMs("mbpoll", {"-m", "rtu", "-a", "1", "-b", "9600", "-P", "none", "-t",
                                           "4", "-0", "-1", "-r", QString::number(start), "-c",
                                           QString::number(count), link});
        mbpollMs.push_back(sum);
    }
    int values = 0;
    for (const protocol::ValueInfo& v : protocol::Values())
        values += protocol::OfferedBy(v, protocol::kModelN, false);
    std::printf("cli.values %d\n", values);
    std::printf("cli.frames %d\n", frames);
    std::printf("cli.wire_ms %.1f\n", wireMs);
    std::printf("cli.read %s\n", bench::Summary(ctlMs).c_str());
    std::printf("cli.read_median_ms %.1f\n", bench::Median(ctlMs));
    std::printf("cli.mbpoll %s\n", bench::Summary(mbpollMs).c_str());
    std::printf("cli.mbpoll_blocks %zu\n", blocks.size());
    std::printf("cli.startup %s\n", bench::Summary(startMs).c_str());
    return 0;
}
