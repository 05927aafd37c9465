// Microbenchmarks of what grows with a session: one monitor append with the monitor
// empty, at 10,000 and at 20,000 lines, and the reply path on a full receive buffer,
// both when its CRC fails (dropped) and when it passes (decoded and logged). The
// monitor is shown and the events each step posts (layout, repaint) are processed
// inside the timed part, as the window does before the user sees the result.
#include "device/request_engine.h"
#include "serial/serial_port.h"
#include "serial/ui_timer.h"
#include "shell/traffic_monitor.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_serial_library.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

namespace {

const QString kLine = QString::fromUtf8("接收: \r\n01 03 02 00 FA 38 07");

// The monitor's box as the window has it: shown, at its size in the window.
void Show(QPlainTextEdit& box) {
    box.resize(630, 200);
    box.show();
    QCoreApplication::processEvents();
}

void MonitorAppend(benchmark::State& state) {
    QPlainTextEdit box;
    box.setMaximumBlockCount(TrafficMonitor::kMaxLines + 1);
    TrafficMonitor monitor(&box);
    const int lines = static_cast<int>(state.range(0));
    for (int i = 0; i < lines; i += 2)
        monitor.AppendMonitor(kLine); // two lines each
    Show(box);
    // A fixed, small number of appends, so the fill stays near its level (200 appends
    // add 400 lines; at the cap the box drops its oldest lines instead).
    for (auto _ : state) {
        monitor.AppendMonitor(kLine);
        QCoreApplication::processEvents();
    }
    state.counters["lines_at_start"] = lines;
}
BENCHMARK(MonitorAppend)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// ProcessResponse on a block of 20,480 bytes: the most the receive buffer holds. With
// a wrong CRC the block is dropped; with its CRC right it is logged in the monitor as
// one line of 61,439 characters.
void ProcessResponseFullBuffer(benchmark::State& state) {
    const bool validCrc = state.range(0) != 0;
    FakeSerialLibrary lib;
    FakeClock clock;
    cComm comm(lib, clock);
    UiTimer poll;
    comm.InitObject(&poll);
    comm.OpenComm(1, 9600, 0, 0);
    UiTimer timer1(nullptr, false, 300);
    QPlainTextEdit box;
    box.setMaximumBlockCount(TrafficMonitor::kMaxLines + 1);
    TrafficMonitor monitor(&box);
    device::RequestEngine engine(comm, timer1);
    int logged = 0;
    QObject::connect(&engine, &device::RequestEngine::FrameReceived, [&](const ByteArray& f) {
        ++logged;
        monitor.AppendMonitor(QString::fromUtf8("接收: \r\n") +
                              QString::fromStdString(GetHEXString(f)));
    });
    Show(box);
    engine.Send(protocol::PlanRead(protocol::GroupReadOf("ch1"), 1, false, -1));
    ByteArray block(cComm::kRecvBufferSize);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i * 37);
    std::uint8_t lo = 0, hi = 0;
    GetCRC(block, static_cast<int>(block.size()) - 2, lo, hi);
    if (validCrc) {
        block[block.size() - 2] = lo;
        block[block.size() - 1] = hi;
    } else {
        block[block.size() - 2] = static_cast<std::uint8_t>(lo ^ 0xFF);
    }
    for (auto _ : state) {
        state.PauseTiming();
        box.clear();
        QCoreApplication::processEvents();
        for (std::size_t at = 0; at < block.size(); at += cComm::kReadChunkSize) {
            lib.Deliver(std::vector<unsigned char>(block.begin() + at,
                                                   block.begin() + at + cComm::kReadChunkSize));
            poll.deliverTick();
        }
        state.ResumeTiming();
        engine.ProcessResponse();
        QCoreApplication::processEvents();
    }
    // The path measured is the one named: every block logged, or none.
    if (logged != (validCrc ? static_cast<int>(state.iterations()) : 0))
        state.SkipWithError("the block did not take the path asked for");
}
BENCHMARK(ProcessResponseFullBuffer)
    ->ArgName("valid_crc")
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
