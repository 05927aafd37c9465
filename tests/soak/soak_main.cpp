// Soak run: many read and write exchanges through the real window and serial layer
// against tm60-sim, with a small share of them faulted. Every good reply must decode to
// the simulator's value, every faulted one must leave nothing behind, and the resident
// memory must stay flat. Prints its figures; exits 1 on any mismatch.
#include "tests/support/line_client.h"
#include "tests/support/process_stats.h"
#include "tests/support/sim_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

struct Fault {
    const char* flags;
    bool writeApplies; // the module still takes a faulted write in
};
const Fault kFaults[] = {{"--silent", false},      {"--bad-crc", true}, {"--exception 2", false},
                         {"--noise-before", true}, {"--double", true},  {"--noise-after", true}};

void SwitchFaults(SimProcess& sim, const char* flags) {
    if (!sim.SetFaults(flags))
        std::fprintf(stderr, "soak: the simulator did not take the faults \"%s\"\n", flags);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int exchanges = 1000;
    double faultRate = 0.01;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--exchanges")
            exchanges = std::atoi(argv[i + 1]);
        else if (a == "--fault-rate")
            faultRate = std::atof(argv[i + 1]);
        else if (a == "--seed")
            seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    }

    SimWindow rig({"--ch1", "25.0"}, 1);
    if (!rig.sim.running() || !rig.Open()) {
        std::fprintf(stderr, "soak: the simulator or the port did not start\n");
        return 1;
    }
    frmMain& w = rig.window;
    SimProcess& sim = rig.sim;

    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> chance(0, 1);
    std::uniform_int_distribution<int> bValue(1000, 5000);
    std::uniform_int_distribution<int> pickFault(0, std::size(kFaults) - 1);
    const QString received = QString::fromUtf8("接收");

    int good = 0, goodOk = 0, faulted = 0, faultedDropped = 0;
    int moduleB = 3950; // the simulator's start value
    long rssAfterWarmUp = 0, rssPeak = 0;
    QElapsedTimer wall;
    wall.start();

    for (int i = 0; i < exchanges; ++i) {
        const bool fault = chance(rng) < faultRate;
        const Fault& f = kFaults[pickFault(rng)];
        if (fault) {
            SwitchFaults(sim, f.flags);
        }
        const int kind = i % 3; // read CH1, write the B value, read it back
        const int loggedBefore = w.MonitorText().count(received);
        int newB = moduleB;
        QLineEdit* shown = nullptr;
        QString expected;
        QString cleared; // what the button leaves in its field until a reply decodes
        if (kind == 0) {
            shown = w.ui().CH1;
            expected = "25";
            cleared = " ";
            w.ui().Command8->click();
        } else if (kind == 1) {
            newB = bValue(rng);
            w.ui().Array_type_CH1->setText(QString::number(newB));
            w.ui().Command26->click();
        } else {
            shown = w.ui().Array_type_CH1;
            expected = QString::number(moduleB);
            w.ui().Command27->click();
        }
        const bool logged = WaitUntil(
            [&] { return w.MonitorText().count(received) > loggedBefore; }, fault ? 1500 : 5000);
        bool ok = false;
        if (fault) {
            ++faulted;
            // The exception is a well-formed frame: logged, but it decodes nothing.
            const bool exception = std::string(f.flags).rfind("--exception", 0) == 0;
            ok = (exception || !logged) && (!shown || shown->text() == cleared);
            faultedDropped += ok;
            if (kind == 1 && f.writeApplies)
                moduleB = newB;
            SwitchFaults(sim, "");
        } else {
            ++good;
            ok = logged && (!shown || WaitUntil([&] { return shown->text() == expected; }, 2000));
            goodOk += ok;
            if (kind == 1)
                moduleB = newB;
        }
        if (!ok)
            std::fprintf(stderr, "soak: exchange %d (%s%s) went wrong\n", i,
                         kind == 0   ? "read CH1"
                         : kind == 1 ? "write B"
                                     : "read B",
                         fault ? (std::string(", fault ") + f.flags).c_str() : "");
        if (i == 49)
            rssAfterWarmUp = ResidentKb();
        rssPeak = std::max(rssPeak, ResidentKb());
    }
    const long rssEnd = ResidentKb();
    std::printf("exchanges %d in %.1f s (%.0f ms each)\n", exchanges, wall.elapsed() / 1000.0,
                static_cast<double>(wall.elapsed()) / exchanges);
    std::printf("good %d, decoded to the module's value %d\n", good, goodOk);
    std::printf("faulted %d, dropped %d\n", faulted, faultedDropped);
    std::printf("messages shown %zu\n", rig.messages.size());
    std::printf("resident memory after 50 exchanges %ld kB, at the end %ld kB, peak %ld kB\n",
                rssAfterWarmUp, rssEnd, rssPeak);
    const bool pass = goodOk == good && faultedDropped == faulted && rig.messages.empty();
    std::printf("%s\n", pass ? "soak: PASS" : "soak: FAIL");
    return pass ? 0 : 1;
}
