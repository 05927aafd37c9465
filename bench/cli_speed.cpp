// tm60ctl against tm60-sim at 9600 baud on a pseudo-terminal: a read of every TM60N
// value in one process; the same work as mbpoll does it, pair by pair (one value in one
// process each, then each block of neighbouring registers in one process each); and the
// program's own start-up. A pseudo-terminal has no line time, so no figure here is set
// against one. Given a second tm60ctl (the arm64 one under qemu-user), its read and
// start-up beside the native ones.
#include "bench/bench_support.h"
#include "protocol/values.h"
#include "tests/support/sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <map>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    SimProcess sim({"--model", "N"}, 0);
    const QString link = QString::fromStdString(sim.link());
    const QString ctl = QStringLiteral(TM60CTL_PATH);
    const QStringList read = {"-p", link, "-m", "N", "read"};

    // The frames of one read, from its monitor lines.
    QByteArray monitor;
    bench::RunMs(ctl, read + QStringList{"-v"}, nullptr, &monitor);
    int frames = 0;
    for (const QByteArray& line : monitor.split('\n')) {
        // "MS tx|rx BYTES...": one line a frame.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 3 && words[1] == "tx")
            ++frames;
    }

    std::vector<double> ctlMs, startMs;
    for (int i = 0; i < runs; ++i) {
        ctlMs.push_back(bench::RunMs(ctl, read));
        startMs.push_back(bench::RunMs(ctl, {"--version"}));
    }
    const auto mbpoll = [&](int start, int count) {
        return bench::RunMs("mbpoll", {"-m", "rtu", "-a", "1", "-b", "9600", "-P", "none", "-t",
                                       "4", "-0", "-1", "-r", QString::number(start), "-c",
                                       QString::number(count), link});
    };
    // The blocks of neighbouring registers, each with the values it holds.
    std::map<int, QString> names;
    for (const protocol::ValueInfo& v : protocol::Values())
        if (protocol::OfferedBy(v, protocol::kModelN, false))
            names[protocol::RegisterOf(v, protocol::kModelN, false).address] = v.name;
    struct Block {
        int start = 0, count = 0;
        QStringList values;
    };
    std::vector<Block> blocks;
    for (const auto& [r, name] : names) {
        if (blocks.empty() || blocks.back().start + blocks.back().count != r)
            blocks.push_back({r, 0, {}});
        ++blocks.back().count;
        blocks.back().values << name;
    }
    // One value, one process each.
    const int ch1 =
        protocol::RegisterOf(*protocol::ValueNamed("ch1"), protocol::kModelN, false).address;
    std::vector<double> oneCtl, oneMbpoll, blocksCtl, blocksMbpoll;
    for (int i = 0; i < runs; ++i) {
        oneCtl.push_back(bench::RunMs(ctl, read + QStringList{"ch1"}));
        oneMbpoll.push_back(mbpoll(ch1, 1));
        double ctlSum = 0, mbpollSum = 0;
        for (const Block& b : blocks) {
            ctlSum += bench::RunMs(ctl, read + b.values);
            mbpollSum += mbpoll(b.start, b.count);
        }
        blocksCtl.push_back(ctlSum);
        blocksMbpoll.push_back(mbpollSum);
    }
    int values = 0;
    for (const protocol::ValueInfo& v : protocol::Values())
        values += protocol::OfferedBy(v, protocol::kModelN, false);
    std::printf("cli.values %d\n", values);
    std::printf("cli.frames %d\n", frames);
    std::printf("cli.read %s\n", bench::Summary(ctlMs).c_str());
    std::printf("cli.one_value_ctl %s\n", bench::Summary(oneCtl).c_str());
    std::printf("cli.one_value_mbpoll %s\n", bench::Summary(oneMbpoll).c_str());
    std::printf("cli.one_value_ratio %.2f\n", bench::Median(oneCtl) / bench::Median(oneMbpoll));
    std::printf("cli.blocks %zu\n", blocks.size());
    std::printf("cli.blocks_ctl %s\n", bench::Summary(blocksCtl).c_str());
    std::printf("cli.blocks_mbpoll %s\n", bench::Summary(blocksMbpoll).c_str());
    std::printf("cli.blocks_ratio %.2f\n", bench::Median(blocksCtl) / bench::Median(blocksMbpoll));
    std::printf("cli.startup %s\n", bench::Summary(startMs).c_str());
    if (argc > 2) {
        const QString other = QString::fromLocal8Bit(argv[2]);
        QByteArray out, err;
        bench::RunMs(other, read, &out, &err);
        if (!out.contains("ch1")) {
            std::fprintf(stderr, "cli-speed: %s read nothing: %s\n", argv[2], err.constData());
            return 1;
        }
        std::vector<double> otherMs, otherStartMs;
        for (int i = 0; i < runs; ++i) {
            otherMs.push_back(bench::RunMs(other, read));
            otherStartMs.push_back(bench::RunMs(other, {"--version"}));
        }
        std::printf("cli.read_other %s\n", bench::Summary(otherMs).c_str());
        std::printf("cli.read_other_ratio %.2f\n", bench::Median(otherMs) / bench::Median(ctlMs));
        std::printf("cli.startup_other %s\n", bench::Summary(otherStartMs).c_str());
    }
    return 0;
}
