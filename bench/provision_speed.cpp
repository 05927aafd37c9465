// tm60ctl provision through the line emulator at 9600 and 115200 baud, the simulator
// playing a jig: the time per module from found to logged (without --restart), beside
// the wire time of the module's frames (the 3.5-character silence before each request
// included) and beside that plus the one look at a free address, whose answer time-out
// runs out by design.
#include "bench/bench_support.h"
#include "tests/support/line_emulator.h"
#include "tests/support/sim_process.h"

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

const QString kCtl = QStringLiteral(TM60CTL_PATH);

std::size_t LogRows(const std::string& path) {
    std::ifstream in(path);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    return lines > 0 ? lines - 1 : 0;
}

template <typename Pred> bool WaitFor(Pred pred, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

struct Module {
    double ms = 0;       // found to logged
    double wireMs = 0;   // its frames on the wire
    double silentMs = 0; // requests that no answer followed, to the next request
};

// The modules of a -v run: from each "found" line to its "logged" line.
std::vector<Module> Modules(const QByteArray& err, int baud) {
    const double charMs = 10.0 * 1000.0 / baud;
    const double gapMs = baud > 19200 ? 1.75 : 3.5 * charMs;
    std::vector<Module> out;
    bool in = false;
    double found = 0;
    double lastTx = -1; // an unanswered request's time
    Module m;
    for (const QByteArray& line : err.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2)
            continue;
        const double at = words[0].toDouble();
        if (words[1] == "found") {
            in = true;
            found = at;
            m = Module{};
            lastTx = -1;
        } else if (in && words[1] == "logged") {
            m.ms = at - found;
            out.push_back(m);
            in = false;
        } else if (in && (words[1] == "tx" || words[1] == "rx")) {
            m.wireMs +=
                (static_cast<int>(words.size()) - 2) * charMs + (words[1] == "tx" ? gapMs : 0);
            if (words[1] == "tx") {
                if (lastTx >= 0)
                    m.silentMs += at - lastTx;
                lastTx = at;
            } else {
                lastTx = -1;
            }
        }
    }
    return out;
}

void Measure(int baud, int modules) {
    const std::string rate = std::to_string(baud);
    SimProcess sim({"--model", "N", "--baud", rate, "--address", "20", "--id", "500"}, 0);
    LineEmulator line(sim.link(), sim.dir() + "/line");
    const QString link = QString::fromStdString(line.link());
    const std::string golden = sim.dir() + "/golden.json";
    const std::string log = sim.dir() + "/provision.csv";
    bench::RunMs(kCtl, {"-p", link, "-b", QString::number(baud), "-a", "20", "-m", "N", "backup",
                        QString::fromStdString(golden)});
    sim.SetFaults("--plugged none");
    QProcess run;
    run.start(kCtl, {"-p", link, "-b", QString::number(baud), "-v", "provision",
                     QString::fromStdString(golden), "--addresses", "10-200", "--log",
                     QString::fromStdString(log), "--count", QString::number(modules)});
    run.waitForStarted();
    for (int i = 0; i < modules; ++i) {
        sim.SetFaults("--plugged " + std::to_string(1000 + i));
        if (!WaitFor([&] { return LogRows(log) >= static_cast<std::size_t>(i) + 1; }, 60))
            break;
        sim.SetFaults("--plugged none");
    }
    if (!run.waitForFinished(30000))
        run.kill();
    const std::vector<Module> found = Modules(run.readAllStandardError(), baud);
    std::vector<double> ms, ratio, ratioWithLook;
    double wire = 0, silent = 0;
    for (const Module& m : found) {
        ms.push_back(m.ms);
        ratio.push_back(m.ms / m.wireMs);
        ratioWithLook.push_back(m.ms / (m.wireMs + m.silentMs));
        wire = m.wireMs;
        silent = m.silentMs;
    }
    std::printf("provision.%d.module %s\n", baud, bench::Summary(ms).c_str());
    std::printf("provision.%d.wire_ms %.1f\n", baud, wire);
    std::printf("provision.%d.look_ms %.1f\n", baud, silent);
    std::printf("provision.%d.ratio %.2f %.2f\n", baud, bench::Median(ratio),
                bench::Median(ratioWithLook));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int modules = argc > 1 ? std::atoi(argv[1]) : 10;
    for (int baud : {9600, 115200})
        Measure(baud, modules);
    return 0;
}
