// Click of 读取CH1 to the value shown, through the real window, serial layer and
// tm60-sim, in measured parts:
//   arrival   click to the poll that takes in the reply's last bytes (line time and the
//             50 ms poll's phase)
//   detection that poll to OnComm (more than 100 ms of silence, seen at a 50 ms poll:
//             two or three polls, by the phase)
//   response  OnComm to the value shown: the 300 ms response timer, then the decoding
//   overhead  total - (arrival + detection) - 300, each exchange from its own parts:
//             the response timer's lateness and the decoding and showing
// and mbpoll's own round trip to the same simulator as the floor.
#include "bench/bench_support.h"
#include "serial/serial_port.h"
#include "serial/ui_timer.h"
#include "tests/support/line_client.h"
#include "tests/support/sim_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int exchanges = argc > 1 ? std::atoi(argv[1]) : 50;

    SimWindow b({"--ch1", "25.0"}, 1);
    if (!b.sim.running() || !b.Open()) {
        std::fprintf(stderr, "latency: the simulator or the port did not start\n");
        return 1;
    }
    frmMain& w = b.window;
    QElapsedTimer clock;
    clock.start();
    auto now = [&] { return static_cast<double>(clock.nsecsElapsed()) / 1e6; };

    double tLastRead = 0, tComm = 0, tShown = 0;
    std::int32_t seen = 0;
    // Runs after cComm's own poll handler, which subscribed first.
    QObject::connect(w.ui().timerPCComm, &UiTimer::Tick, [&] {
        if (w.comm() && w.comm()->DataLen() > seen) {
            seen = w.comm()->DataLen();
            tLastRead = now();
        }
    });
    QObject::connect(w.comm(), &cComm::OnComm, [&] { tComm = now(); });
    QObject::connect(w.ui().CH1, &QLineEdit::textChanged, [&](const QString& t) {
        if (t == "25")
            tShown = now();
    });

    std::vector<double> total, arrival, detection, response, overhead;
    for (int i = 0; i < exchanges; ++i) {
        w.ui().CH1->setText("x");
        seen = 0;
        tShown = 0;
        Idle(20);
        const double tClick = now();
        w.ui().Command8->click();
        if (!WaitUntil([&] { return tShown > 0; }, 5000)) {
            std::fprintf(stderr, "latency: exchange %d got no value\n", i);
            return 1;
        }
        total.push_back(tShown - tClick);
        arrival.push_back(tLastRead - tClick);
        detection.push_back(tComm - tLastRead);
        response.push_back(tShown - tComm);
        overhead.push_back(total.back() - (arrival.back() + detection.back()) - 300);
        Idle(100);
    }

    // mbpoll: one read per process run, less a run that fails at once (no device).
    const QStringList base = {"-m", "rtu", "-a", "1",  "-b", "9600", "-P", "none",
                              "-t", "4",   "-0", "-1", "-r", "40",   "-c", "1"};
    std::vector<double> withIo, withoutIo;
    for (int i = 0; i < 20; ++i) {
        withIo.push_back(
            bench::RunMs("mbpoll", base + QStringList{QString::fromStdString(b.sim.link())}));
        withoutIo.push_back(bench::RunMs("mbpoll", base + QStringList{"/dev/tm60-no-such-port"}));
    }
    const double floor = bench::Median(withIo) - bench::Median(withoutIo);

    std::printf("latency.total %s\n", bench::Summary(total).c_str());
    std::printf("latency.arrival %s\n", bench::Summary(arrival).c_str());
    std::printf("latency.detection %s\n", bench::Summary(detection).c_str());
    std::printf("latency.response %s\n", bench::Summary(response).c_str());
    std::printf("latency.overhead %s\n", bench::Summary(overhead).c_str());
    std::printf("latency.overhead_median_ms %.1f\n", bench::Median(overhead));
    std::printf("latency.mbpoll_round_trip_ms %.1f\n", floor);
    std::printf("latency.messages %zu\n", b.messages.size());
    return 0;
}
