// Microbenchmarks of what grows with a session: one monitor append with the monitor
// empty, at 10,000 and at 20,000 lines, and the reply path on a full receive buffer.
#include "fake_clock.h"
#include "fake_serial_library.h"
#include "request_engine.h"
#include "serial_port.h"
#include "traffic_monitor.h"
#include "ui_timer.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

namespace {

const QString kLine = QString::fromUtf8("接收: \r\n01 03 02 00 FA 38 07");

void MonitorAppend(benchmark::State& state) {
    QPlainTextEdit box;
    box.setMaximumBlockCount(TrafficMonitor::kMaxLines + 1);
    TrafficMonitor monitor(&box);
    const int lines = static_cast<int>(state.range(0));
    for (int i = 0; i < lines; i += 2)
        monitor.AppendMonitor(kLine); // two lines each
    // A fixed, small number of appends, so the fill stays near its level (200 appends
    // add 400 lines; at the cap the box drops its oldest lines instead).
    for (auto _ : state)
        monitor.AppendMonitor(kLine);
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

// ProcessResponse on a block of 20,480 bytes: the most the receive buffer holds.
void ProcessResponseFullBuffer(benchmark::State& state) {
    FakeSerialLibrary lib;
    FakeClock clock;
    cComm comm(lib, clock);
    UiTimer poll;
    comm.InitObject(&poll);
    comm.OpenComm(1, 9600, 0, 0);
    UiTimer timer1(nullptr, false, 300);
    QPlainTextEdit box;
    TrafficMonitor monitor(&box);
    device::RequestEngine engine(comm, timer1);
    QObject::connect(&engine, &device::RequestEngine::FrameReceived, [&](const ByteArray& f) {
        monitor.AppendMonitor(QString::fromUtf8("接收: \r\n") +
                              QString::fromStdString(GetHEXString(f)));
    });
    engine.Send(protocol::PlanRead(protocol::GroupReadOf("ch1"), 1, false, -1));
    std::vector<unsigned char> block(cComm::kRecvBufferSize);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i * 37);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t at = 0; at < block.size(); at += cComm::kReadChunkSize) {
            lib.Deliver(std::vector<unsigned char>(block.begin() + at,
                                                   block.begin() + at + cComm::kReadChunkSize));
            poll.deliverTick();
        }
        state.ResumeTiming();
        engine.ProcessResponse();
    }
}
BENCHMARK(ProcessResponseFullBuffer)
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
