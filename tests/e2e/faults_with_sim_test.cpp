// Faults on the line, a babbling line, a pulled adapter and the tick counter's wrap,
// through the real window, the real serial layer and tm60-sim. Each case checks what
// the user sees and that the next good exchange still works.
#include "serial/serial_port.h"
#include "tests/support/process_stats.h"
#include "tests/support/sim_window_fixture.h"

#include <QStringList>
#include <vector>

namespace {

const QString kGoodReply = QString::fromUtf8("接收: \n01 03 02 00 FA 38 07\n");

std::vector<std::string> Words(const char* text) {
    std::vector<std::string> out;
    for (const QString& w : QString::fromUtf8(text).split(' ', Qt::SkipEmptyParts))
        out.push_back(w.toStdString());
    return out;
}

// A millisecond counter that a test moves, while the line is quiet, so that it wraps past
// 2^32 a given time later.
class WrappingClock : public TickSource {
public:
    WrappingClock() { timer_.start(); }
    std::uint32_t GetTickCount() override {
        return start_ + static_cast<std::uint32_t>(timer_.elapsed());
    }
    void WrapIn(std::uint32_t ms) {
        start_ = 0u - ms - static_cast<std::uint32_t>(timer_.elapsed());
    }

private:
    std::uint32_t start_ = 0;
    QElapsedTimer timer_;
};

class Faults : public WindowWithSim {
protected:
    // A good read after the fault is gone: the value and its logged reply.
    void ExpectGoodReadAgain() {
        ASSERT_TRUE(sim->SetFaults("")) << sim->Log();
        window->ui().CH1->setText("x");
        const int logged = window->MonitorText().count(kGoodReply);
        window->ui().Command8->click();
        EXPECT_TRUE(WaitText(window->ui().CH1, "25")) << sim->Log();
        EXPECT_EQ(window->MonitorText().count(kGoodReply), logged + 1);
    }

    // Outlives the window, which the fixture's TearDown ends.
    WrappingClock wrapping;
};

struct FaultRow {
    const char* name;
    const char* simArgs;
    // The monitor line the fault leaves after the sent frame, or "" for none.
    const char* logged;
    // What CH1 shows once the exchange is over.
    const char* shown;
    // The bytes taken in when the serial object reports the end of the first burst; 0
    // when no burst comes.
    int firstBurst;
};
void PrintTo(const FaultRow& r, std::ostream* os) {
    *os << r.name;
}

class LineFault : public Faults, public testing::WithParamInterface<FaultRow> {};

TEST_P(LineFault, UserSeesOnlyWhatTheReplyAllowsAndTheNextReadWorks) {
    const FaultRow row = GetParam();
    Start(Words(row.simArgs));
    frmMain& w = *window;
    const QString before = w.MonitorText();
    int firstBurst = 0;
    const auto counting = QObject::connect(w.comm(), &cComm::OnComm, [&] {
        if (firstBurst == 0)
            firstBurst = w.comm()->DataLen();
    });
    w.ui().Command8->click();
    if (QString(row.shown) == "25") {
        ASSERT_TRUE(WaitText(w.ui().CH1, "25")) << sim->Log();
    } else if (row.firstBurst > 0) {
        // Over once the burst is taken in, about 450 ms after it ends.
        ASSERT_TRUE(WaitUntil([&] { return firstBurst > 0 && w.comm()->DataLen() == 0; }, 10000))
            << sim->Log();
        EXPECT_EQ(w.ui().CH1->text(), QString::fromUtf8(row.shown));
    } else {
        // No reply: the designed wait is about 450 ms; give it ample time to show anything.
        Idle(1500);
        EXPECT_EQ(w.ui().CH1->text(), QString::fromUtf8(row.shown));
    }
    const QString added = w.MonitorText().mid(before.size());
    const QString sent = QString::fromUtf8("发送: \n01 03 00 28 00 01 04 02\n");
    EXPECT_EQ(added, sent + QString::fromUtf8(row.logged)) << sim->Log();
    QObject::disconnect(counting);
    EXPECT_EQ(firstBurst, row.firstBurst);
    EXPECT_TRUE(rig->messages.empty());
    ExpectGoodReadAgain();
}

INSTANTIATE_TEST_SUITE_P(
    Sim, LineFault,
    testing::Values(FaultRow{"NoReply", "--silent", "", " ", 0},
                    FaultRow{"WrongCrc", "--bad-crc", "", " ", 7},
                    FaultRow{"Exception", "--exception 2", "接收: \n01 83 02 C0 F1\n", " ", 5},
                    // The halves come 300 ms apart: the first ends
                    // a burst, the take-in wait joins them.
                    FaultRow{"SplitIntoTwoBursts", "--split 300", "接收: \n01 03 02 00 FA 38 07\n",
                             "25", 3},
                    FaultRow{"StrayBytesBefore", "--noise-before", "", " ", 10},
                    FaultRow{"StrayBytesAfter", "--noise-after", "", " ", 10},
                    FaultRow{"TwoRepliesRunTogether", "--double", "", " ", 14}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Faults, StrayBytesBetweenRepliesAreDropped) {
    // Three bytes 3 s after each reply: long after the reply is taken in (about 450 ms),
    // even when a loaded machine holds the window up for a while.
    Start({"--noise", "--noise-delay", "3000"});
    frmMain& w = *window;
    std::vector<int> bursts; // the bytes taken in at each end of a burst
    const auto counting =
        QObject::connect(w.comm(), &cComm::OnComm, [&] { bursts.push_back(w.comm()->DataLen()); });
    w.ui().Command8->click();
    ASSERT_TRUE(WaitText(w.ui().CH1, "25"));
    const QString afterReply = w.MonitorText();
    // The stray bytes end a burst of their own and are taken in as a block.
    ASSERT_TRUE(WaitUntil([&] { return bursts.size() >= 2 && w.comm()->DataLen() == 0; }, 15000))
        << bursts.size();
    QObject::disconnect(counting);
    EXPECT_EQ(bursts, (std::vector<int>{7, 3}));
    EXPECT_EQ(w.MonitorText(), afterReply);
    EXPECT_EQ(w.ui().CH1->text(), "25");
    ExpectGoodReadAgain();
}

TEST_F(Faults, BabblingLineFillsTheBufferThenAReadWorks) {
    Start();
    frmMain& w = *window;
    w.ui().Command8->click();
    ASSERT_TRUE(WaitText(w.ui().CH1, "25"));
    const long rssBefore = ResidentKb();
    const QString monitor = w.MonitorText();

    ASSERT_TRUE(sim->SetFaults("--babble")) << sim->Log();
    ASSERT_TRUE(WaitUntil([&] { return w.comm()->DataLen() >= cComm::kRecvBufferSize; }, 30000))
        << w.comm()->DataLen();
    // More keeps coming; the buffer stays at its size.
    Idle(500);
    EXPECT_EQ(w.comm()->DataLen(), cComm::kRecvBufferSize);
    EXPECT_EQ(w.MonitorText(), monitor);

    // Silence: the line falls quiet and the junk is taken in as one block and dropped.
    ASSERT_TRUE(sim->SetFaults("")) << sim->Log();
    int quietGaps = 0;
    const auto counting = QObject::connect(w.comm(), &cComm::OnComm, [&] { ++quietGaps; });
    ASSERT_TRUE(WaitUntil([&] { return quietGaps > 0 && w.comm()->DataLen() == 0; }, 10000));
    QObject::disconnect(counting);
    EXPECT_EQ(w.MonitorText(), monitor);
    ExpectGoodReadAgain();
    EXPECT_LT(ResidentKb() - rssBefore, 8 * 1024) << "resident memory grew";
}

struct UnplugRow {
    const char* name;
    const char* simArgs;
    bool write; // the exchange in flight is a write, else a read
};
void PrintTo(const UnplugRow& r, std::ostream* os) {
    *os << r.name;
}

class Unplug : public Faults, public testing::WithParamInterface<UnplugRow> {};

// The simulator dies with the exchange in flight: its end of the pty closes, as when a
// USB adapter is pulled.
TEST_P(Unplug, NoCrashNoHangNoBusyLoopAndReopenWorks) {
    const UnplugRow row = GetParam();
    Start(Words(row.simArgs));
    frmMain& w = *window;
    w.ui().fhGPRSaddr->setText("1");
    (row.write ? w.ui().Command21 : w.ui().Command8)->click();
    Idle(50);
    sim->Kill();

    const double cpuBefore = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    Idle(2000);
    const double cpuShare = (CpuSeconds() - cpuBefore) / (wall.elapsed() / 1000.0);
    EXPECT_LT(cpuShare, 0.5) << "the event loop spins on the dead line";

    rig->messages.clear();
    w.ui().Command8->click();
    EXPECT_EQ(rig->messages, std::vector<QString>{QString::fromUtf8("串口发送失败!")});
    rig->messages.clear();
    w.ui().Command21->click();
    EXPECT_EQ(rig->messages, std::vector<QString>{QString::fromUtf8("串口发送失败!")});

    w.ui().cmdClosePort->click();
    EXPECT_FALSE(w.comm()->PortOpen());
    ASSERT_TRUE(sim->Restart());
    w.ui().cmdOpenPort->click();
    ASSERT_TRUE(w.comm()->PortOpen()) << sim->Log();
    ExpectGoodReadAgain();
}

INSTANTIATE_TEST_SUITE_P(Sim, Unplug,
                         testing::Values(UnplugRow{"MidRead", "--split 3000", false},
                                         UnplugRow{"MidWrite", "--silent", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The wrap is set just before each read, however long the start took: 30 to 180 ms after
// the click falls before the reply is taken in, while it is, or in the quiet gap after
// it. A read takes at least the gap and the response timer (400 ms), so the counter has
// always wrapped by its end.
TEST_F(Faults, ReadsWorkAcrossTheTickCounterWrap) {
    clock = &wrapping;
    Start();
    frmMain& w = *window;
    for (const std::uint32_t wrapMs : {30u, 80u, 130u, 180u}) {
        SCOPED_TRACE(wrapMs);
        wrapping.WrapIn(wrapMs);
        const std::uint32_t before = wrapping.GetTickCount();
        w.ui().CH1->setText("x");
        w.ui().Command8->click();
        ASSERT_TRUE(WaitText(w.ui().CH1, "25")) << testing::PrintToString(rig->messages) << "\n"
                                                << w.MonitorText().toStdString() << "\n"
                                                << sim->Log();
        EXPECT_LT(wrapping.GetTickCount(), before) << "the counter has wrapped";
    }
    EXPECT_TRUE(rig->messages.empty());
}

} // namespace
