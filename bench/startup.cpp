// Start-up: from process start to the main window shown, less the splash's designed
// 1.5 s (15 ticks of 100 ms). The launcher starts this program again as a child with
// its monotonic clock reading; the child runs the program's own start sequence and
// reports when the main window is visible. The load probes ports 1 to 100.
#include "bench/bench_support.h"
#include "serial/qt_serial_library.h"
#include "serial/tick_source.h"
#include "shell/module1.h"
#include "shell/splash_screen.h"
#include "tests/support/line_client.h"
#include "tests/support/sim_process.h"
#include "tests/support/temporary_settings.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

constexpr double kSplashDesignMs =
    frmSplash::kShowMainTick * static_cast<double>(frmSplash::kTickMs);

// CLOCK_MONOTONIC is one clock for the whole system, so main's process and the child can subtract
// each other's readings, and setting the time of day does not move it. 2 s and 500000000 ns give
// 2500 ms.
double MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

int Child(int argc, char** argv) {
    QApplication app(argc, argv);
    TemporarySettings settings;
    QtSerialLibrary library;
    SteadyTickSource clock;
    Module1::Program program(library, clock);
    program.setMessageSink([](const QString&, QMessageBox::Icon, const QString&) {});
    const double t0 = qEnvironmentVariable("TM60_BENCH_T0").toDouble();
    double shownAt = -1;
    QTimer watch;
    // Polls for the window once the event loop runs, so a reading can be about a millisecond late.
    // shownAt < 0 keeps the first sighting. The captured locals outlive exec().
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (program.mainWindow() && program.mainWindow()->isVisible() && shownAt < 0) {
            shownAt = MonotonicMs();
            QCoreApplication::quit();
        }
    });
    watch.start(1);
    program.Main();
    app.exec();
    // Launch() parses the child's standard output as one number, so nothing else may be printed
    // there.
    std::printf("%.2f\n", shownAt - t0);
    return 0;
}

double Launch(const QString& self, const QString& ports) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TM60_BENCH_CHILD", "1");
    // A null string removes the variable, so that a value inherited from the caller's environment
    // does not reach the child.
    if (ports.isNull())
        env.remove("TM60_PORTS");
    else
        env.insert("TM60_PORTS", ports);
    // Read before start(), so that creating the process counts. The format 'f' with 3 decimals
    // matters: QString::number's default of 6 significant digits would turn 123456789.125 into
    // 1.23457e+08.
    const double t0 = MonotonicMs();
    env.insert("TM60_BENCH_T0", QString::number(t0, 'f', 3));
    p.setProcessEnvironment(env);
    p.start(self, {});
    // False when the child did not start or has not ended within 30 s; main() takes the negative
    // result as a failure.
    if (!p.waitForFinished(30000))
        return -1;
    return p.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char** argv) {
    // Decided before an application object is made, since Child() makes its own and a process may
    // hold one.
    if (qEnvironmentVariableIsSet("TM60_BENCH_CHILD"))
        return Child(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    SimProcess sim({}, 0);
    struct Row {
        const char* name;
        QString ports;
    } rows[] = {
        {"simulator_as_com1", QString::fromStdString(sim.link())},
        {"system_port_table", QString()},
    };
    for (const Row& r : rows) {
        std::vector<double> overhead;
        for (int i = 0; i < runs; ++i) {
            const double ms = Launch(QCoreApplication::applicationFilePath(), r.ports);
            if (ms < 0) {
                std::fprintf(stderr, "startup: the child did not finish\n");
                return 1;
            }
            overhead.push_back(ms - kSplashDesignMs);
        }
        std::printf("startup.%s overhead beyond 1.5 s: %s\n", r.name,
                    bench::Summary(overhead).c_str());
    }
    return 0;
}
