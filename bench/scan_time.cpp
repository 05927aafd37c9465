// The auto search's duration against the schedule it is built on: the first attempt
// 300 ms after the start, 10 ms between attempts, and for each probe the answer wait
// (the time-out plus the burst-end allowance); an answer at 9600 adds its arrival (half
// a 50 ms poll on a pty), the 150 ms quiet-gap detection and the 300 ms take-in.
#include "autodetect/auto_detect.h"
#include "bench/bench_support.h"
#include "serial/qt_serial_library.h"
#include "serial/tick_source.h"
#include "shell/main_window.h"
#include "tests/support/line_client.h"
#include "tests/support/sim_process.h"
#include "tests/support/temporary_settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

namespace {

constexpr double kStartMs = 300;
constexpr double kStepMs = cAutoComm::kStepIntervalMs;
constexpr double kAnswerMs = 25 + 150 + cAutoComm::kTakeInIntervalMs;
constexpr std::size_t kProbeBytes = 8;

double Wait(std::int32_t baud) {
    return cAutoComm::AnswerTimeout(kProbeBytes, baud) + cAutoComm::kBurstEndAllowanceMs;
}

// Missing ports cost one step each; a present port without a module probes every rate
// but 56000, which has no line code; the module's port probes up to its rate.
double Predicted(int missingBefore, bool silentPort, std::int32_t moduleBaud, int portsAfter) {
    const std::vector<std::int32_t> rates = {300,   600,   1200,  2400,  4800,  9600,
                                             19200, 38400, 56000, 57600, 115200};
    double t = kStartMs + missingBefore * kStepMs;
    if (silentPort)
        for (std::int32_t r : rates)
            t += (r == 56000 ? 0 : Wait(r)) + kStepMs;
    if (moduleBaud > 0) {
        for (std::int32_t r : rates) {
            if (r == moduleBaud)
                return t + kAnswerMs;
            t += (r == 56000 ? 0 : Wait(r)) + kStepMs;
        }
    }
    return t + portsAfter * kStepMs;
}

struct Case {
    const char* name;
    std::vector<std::string> simArgs; // empty: no simulator
    const char* ports;                // TM60_PORTS, "@" standing for the simulator's link
    double predicted;
};

double MeasureOnce(const Case& c) {
    std::unique_ptr<SimProcess> sim;
    QString ports = QString::fromUtf8(c.ports);
    if (!c.simArgs.empty()) {
        sim = std::make_unique<SimProcess>(c.simArgs, 0);
        ports.replace("@", QString::fromStdString(sim->link()));
    }
    qputenv("TM60_PORTS", ports.toUtf8());
    TemporarySettings settings;
    QtSerialLibrary lib;
    SteadyTickSource clock;
    frmMain w(lib, clock);
    w.setMessageSink([](const QString&, QMessageBox::Icon, const QString&) {});
    w.Show();
    QElapsedTimer t;
    bool done = false;
    double ms = 0;
    t.start();
    w.Command1_Click();
    QObject::connect(w.autoDetector(), &cAutoComm::AllOK, [&] {
        ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        done = true;
    });
    if (!WaitUntil([&] { return done; }, 120000))
        return -1;
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const Case cases[] = {
        {"missing16", {}, ",", Predicted(16, false, 0, 0)},
        {"module_com3_9600", {"--baud", "9600"}, ",,@", Predicted(2, false, 9600, 0)},
        {"silent_com1", {"--silent"}, "@", Predicted(0, true, 0, 15)},
    };
    for (const Case& c : cases) {
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            const double m = MeasureOnce(c);
            if (m < 0) {
                std::fprintf(stderr, "scan: %s did not finish\n", c.name);
                return 1;
            }
            ms.push_back(m);
        }
        std::printf("scan.%s predicted %.0f ms, measured %s, ratio %.3f\n", c.name, c.predicted,
                    bench::Summary(ms).c_str(), bench::Median(ms) / c.predicted);
    }
    return 0;
}
