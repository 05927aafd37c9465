// Idle cost: the window with its port open, polling every 50 ms, and nothing else to
// do. CPU share of one core over the period, and resident memory.
#include "tests/support/line_client.h"
#include "tests/support/process_stats.h"
#include "tests/support/sim_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    SimWindow b({}, 1);
    if (!b.sim.running() || !b.Open()) {
        std::fprintf(stderr, "idle: the simulator or the port did not start\n");
        return 1;
    }
    Idle(1000); // settle
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    Idle(seconds * 1000);
    const double cpu = CpuSeconds() - cpu0;
    const double share = cpu / (static_cast<double>(wall.elapsed()) / 1000.0);
    std::printf("idle.cpu_percent_of_one_core %.3f (%.3f s CPU in %d s)\n", share * 100, cpu,
                seconds);
    std::printf("idle.resident_mb %.1f\n", static_cast<double>(ResidentKb()) / 1024.0);
    return 0;
}
