// serve's HTTP side and its frames on the line: scrapes beside clients that hold
// connections open, a cap per client address, IPv6, a module's values in one frame (two
// for a module that refuses it), and the stop signals in every state of a line.
#include "codec/frame_codec.h"
#include "tests/support/http_get.h"
#include "tests/support/metrics_text.h"
#include "tests/support/pty_pair.h"
#include "tests/support/serve_process.h"
#include "tests/support/sim_process.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Scrapes, parses and asks `ready` again every 50 ms until it says yes. The check comes before the
// clock, so even a deadline that has already passed gets one scrape. A scrape can lack the wanted
// metric, so a predicate has to test for an empty selection before it indexes one.
template <typename Ready>
bool ScrapeUntil(const ServeProcess& serve, Ready ready,
                 std::chrono::seconds deadline = std::chrono::seconds(30)) {
    // The steady clock keeps the wait the same length if the machine's time is set meanwhile.
    const auto until = Clock::now() + deadline;
    do {
        if (ready(ParseMetrics(serve.Scrape())))
            return true;
        std::this_thread::sleep_for(milliseconds(50));
    } while (Clock::now() < until);
    return false;
}

// Owns its sockets: they are closed when the scope ends, also when a failed ASSERT returns from
// the test early. A copy would close the same descriptors a second time.
struct Connections {
    std::vector<int> fds;
    ~Connections() {
        for (int fd : fds)
            ::close(fd);
    }
};

// Whether the server has closed the connection (or never took it) within `wait`.
bool ClosedByServer(int fd, milliseconds wait) {
    // A close by the peer makes the socket readable, so POLLIN covers it. A time-out gives 0 and
    // counts as still open; with a `wait` of 0 this is a look without blocking.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0)
        return false;
    char c;
    // 0 is the end of the stream and a negative result an error such as a reset. A byte received
    // means the server is still talking, and that byte is used up.
    return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

// Sixteen connections stay open while ten scrapes run: the even ones send nothing, the odd ones
// stop in the middle of their headers. That makes eight of each kind.
TEST(ServeHttp, AScrapeAnswersBesideIdleAndHalfSentConnections) {
    SimProcess sim({"--address", "1"}, 0);
    ServeProcess serve({"--line", sim.link() + "=1", "--interval", "0.5"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    Connections held;
    for (int i = 0; i < 16; ++i) {
        const int fd = ConnectTo("127.0.0.1", serve.port());
        ASSERT_GE(fd, 0);
        held.fds.push_back(fd);
        // Half of them start a request and never finish it.
        if (i % 2) {
            // The empty line that ends the headers is missing, so the server has to go on waiting
            // for the rest of the request.
            const std::string part = "GET /metrics HTTP/1.1\r\nHost: x\r\n";
            ASSERT_EQ(::send(fd, part.data(), part.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(part.size()));
        }
    }
    // Keeps the worst of the ten times, not their mean, so a single scrape held up by a waiting
    // client fails the test.
    auto slowest = milliseconds(0);
    for (int i = 0; i < 10; ++i) {
        const auto start = Clock::now();
        const HttpReply r = HttpGet(serve.port(), "/metrics", std::chrono::seconds(5));
        slowest = std::max(slowest, std::chrono::duration_cast<milliseconds>(Clock::now() - start));
        ASSERT_EQ(r.status, 200);
        EXPECT_FALSE(Select(ParseMetrics(r.body), "tm60_up").empty());
    }
    EXPECT_LT(slowest.count(), 100);
    // The held connections must still be open, or the quick scrapes would only show that the
    // server had dropped them.
    for (int fd : held.fds)
        EXPECT_FALSE(ClosedByServer(fd, milliseconds(0)));
}

// A connection that sends nothing is closed after the idle time-out (10 s), so held
// connections cannot pile up.
TEST(ServeHttp, ASilentConnectionIsClosed) {
    SimProcess sim({"--address", "1"}, 0);
    ServeProcess serve({"--line", sim.link() + "=1"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    Connections held;
    held.fds.push_back(ConnectTo("127.0.0.1", serve.port()));
    ASSERT_GE(held.fds[0], 0);
    const auto start = Clock::now();
    // The poll inside returns as soon as the server closes, so the time taken is the age at which
    // the connection was dropped; 30 s is only the upper limit.
    EXPECT_TRUE(ClosedByServer(held.fds[0], milliseconds(30000)));
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    // The clock starts here after the connect has returned, so the measured time can fall a little
    // short of the server's own 10 s.
    EXPECT_GE(took, 9000);
    EXPECT_LT(took, 30000);
}

// The cap is per client address: another address still scrapes.
TEST(ServeHttp, OneClientAddressCannotTakeEveryConnection) {
    SimProcess sim({"--address", "1"}, 0);
    ServeProcess serve({"--line", sim.link() + "=1", "--interval", "0.5"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    Connections held;
    std::size_t refused = 0;
    for (int i = 0; i < 48; ++i) {
        // The last argument sets the client's own address, which keeps these 48 apart from the
        // plain scrape at the end.
        const int fd = ConnectTo("127.0.0.1", serve.port(), "127.0.0.3");
        ASSERT_GE(fd, 0);
        held.fds.push_back(fd);
    }
    // The server closes the extra ones as soon as it accepts them.
    const auto until = Clock::now() + std::chrono::seconds(5);
    // Each pass counts from zero, because a closed connection reports closed on every look and a
    // running sum would count it again.
    do {
        std::this_thread::sleep_for(milliseconds(100));
        refused = 0;
        for (int fd : held.fds)
            refused += ClosedByServer(fd, milliseconds(0));
    } while (refused < 16 && Clock::now() < until);
    // The loop stops at the sixteenth close. Waiting a little and counting once more also catches
    // a server that goes on to close a seventeenth.
    std::this_thread::sleep_for(milliseconds(200));
    refused = 0;
    for (int fd : held.fds)
        refused += ClosedByServer(fd, milliseconds(0));
    // 32 kept, the rest closed at once.
    EXPECT_EQ(refused, 16u);
    // The 32 kept connections still fill this address's share, so one more from it gets no HTTP
    // answer, seen here as status 0.
    EXPECT_EQ(HttpGetAt("127.0.0.1", serve.port(), "/metrics", std::chrono::seconds(5), "127.0.0.3")
                  .status,
              0);
    EXPECT_EQ(HttpGet(serve.port(), "/metrics", std::chrono::seconds(5)).status, 200);
}

// Tries to bind ::1 rather than only to open an IPv6 socket, since the socket can be had on a
// machine where the address is not configured.
bool MachineHasIPv6Loopback() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Zeroed, so the port is 0 and the kernel picks a free one; the probe cannot fail because some
    // port is taken.
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

TEST(ServeHttp, ListensOnIPv6) {
    if (!MachineHasIPv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback (::1), so serve cannot listen there";
    SimProcess sim({"--address", "2"}, 0);
    ServeProcess serve({"--line", sim.link() + "=2", "--interval", "0.2"}, "::1");
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    // One module with two channels gives two samples, so this waits for a finished poll, not just
    // for an answer over IPv6.
    EXPECT_TRUE(ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        return Select(s, "tm60_temperature_celsius").size() == 2;
    })) << serve.Log();
}

TEST(ServeHttp, NoRouteButTheMetricsAndTheIndex) {
    SimProcess sim({"--address", "1"}, 0);
    ServeProcess serve({"--line", sim.link() + "=1"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    EXPECT_EQ(HttpGet(serve.port(), "/").status, 200);
    // Has the real route as its prefix, so a server that matched only the start of the path would
    // fail here.
    EXPECT_EQ(HttpGet(serve.port(), "/metrics/x").status, 404);
    EXPECT_EQ(HttpGet(serve.port(), "/../etc/passwd").status, 404);
}

// The -v monitor shows every frame serve sends.
std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    // The search goes on one character after the last match's start, so overlapping matches count
    // too: "aa" is found twice in "aaa".
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// Two channels with different values, one of them negative, have to come out of a single read for
// each poll.
TEST(ServeFrames, AModulesValuesComeInOneFrame) {
    SimProcess sim({"--address", "1", "--ch1", "21.5", "--ch2", "-4"}, 0);
    ServeProcess serve({"--line", sim.link() + "=1", "--interval", "0.2", "-m", "N", "-v"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    ASSERT_TRUE(ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        const auto ok = Select(s, "tm60_polls_total", {{"result", "ok"}});
        return !ok.empty() && ok[0].value >= 3;
    })) << serve.Log();
    const auto s = ParseMetrics(serve.Scrape());
    EXPECT_EQ(Select(s, "tm60_temperature_celsius", {{"channel", "1"}}).at(0).value, 21.5);
    EXPECT_EQ(Select(s, "tm60_temperature_celsius", {{"channel", "2"}}).at(0).value, -4);
    EXPECT_EQ(Select(s, "tm60_module_temperature_celsius").size(), 1u);
    const std::string log = serve.Log();
    // Station 1, function 3, 0x000A registers from 0x0020: the read covers 0x0020 to 0x0029 and so
    // takes in both channels at 0x0028 and 0x0029. Three good polls mean at least three such
    // frames.
    EXPECT_GE(Count(log, "tx 01 03 00 20 00 0A"), 3u) << log;
    // A read that starts at 0x0028 would be the channels fetched on their own, in a second frame.
    EXPECT_EQ(Count(log, "tx 01 03 00 28"), 0u) << log;
}

// Gives -1 when no sample or more than one fits, so the labels have to single out one series. Each
// call makes a new scrape, so two calls may see different polls.
double Metric(const ServeProcess& serve, const std::string& name,
              const std::map<std::string, std::string>& labels) {
    const auto s = Select(ParseMetrics(serve.Scrape()), name, labels);
    return s.size() == 1 ? s[0].value : -1;
}

// A module on a pseudo-terminal that refuses reads of more than two registers with
// exception 2 and answers the others with register number * 10 + station; or, `busy`,
// answers the first wide read with exception 6 (busy) and every later one.
class RefusingModule {
public:
    // The thread starts in the body, when every member is already built, because Run uses the
    // terminal and the stop flag at once.
    explicit RefusingModule(bool busy = false) : busy_(busy) {
        thread_ = std::thread([this] { Run(); });
    }
    // The flag has to be set before the join, or Run would never end. The join comes before the
    // members go, so the thread cannot touch a closed terminal.
    ~RefusingModule() {
        stop_ = true;
        thread_.join();
    }
    const std::string& path() const { return pty_.slavePath(); }
    // Counted by the module's thread and read by the test while that thread still runs, hence
    // atomic.
    std::atomic<int> wideReads{0};
    std::atomic<int> narrowReads{0};

private:
    // Collects bytes from the master side, cuts them into requests of eight bytes and answers the
    // valid ones. Bytes of an unfinished request stay in `in` for the next read.
    void Run() {
        ByteArray in;
        while (!stop_) {
            pollfd p{pty_.master(), POLLIN, 0};
            // The 20 ms limit is what lets the loop see `stop_` on a quiet line.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            std::uint8_t buf[256];
            const ssize_t n = ::read(pty_.master(), buf, sizeof buf);
            if (n <= 0)
                continue;
            in.insert(in.end(), buf, buf + n);
            // A read request is always eight bytes: station, function, first register, count, and
            // two of CRC. One read may bring several, or only part of one.
            while (in.size() >= 8) {
                const ByteArray q(in.begin(), in.begin() + 8);
                in.erase(in.begin(), in.begin() + 8);
                // A bad checksum or another function gets no answer, as on a real line; its eight
                // bytes are already gone from the buffer.
                if (!CheckCRC(q, 8) || q[1] != 0x03)
                    continue;
                // Registers and counts come high byte first: 00 28 gives 40.
                const int first = q[2] << 8 | q[3];
                const int count = q[4] << 8 | q[5];
                ByteArray a{q[0]};
                // Decided before the counter goes up: a busy module refuses only while `wideReads`
                // is still 0, which is the first wide read. Without `busy_` the counter plays no
                // part and every wide read is refused.
                const bool refuse = count > 2 && (!busy_ || wideReads == 0);
                if (count > 2)
                    ++wideReads;
                if (refuse) {
                    // An exception answer repeats the function with its top bit set, 0x03 becoming
                    // 0x83, followed by the code.
                    a.insert(a.end(), {0x83, static_cast<std::uint8_t>(busy_ ? 0x06 : 0x02)});
                } else {
                    if (count <= 2)
                        ++narrowReads;
                    a.insert(a.end(), {0x03, static_cast<std::uint8_t>(2 * count)});
                    for (int k = 0; k < count; ++k) {
                        // Each register gets its own value, so a reading taken from the wrong
                        // place shows: register 41 at station 3 gives 413, read as 41.3.
                        const int word = (first + k) * 10 + q[0];
                        a.insert(a.end(), {static_cast<std::uint8_t>(word >> 8),
                                           static_cast<std::uint8_t>(word)});
                    }
                }
                std::uint8_t lo, hi;
                // The CRC covers all bytes so far and is sent low byte first, unlike the
                // registers.
                GetCRC(a, static_cast<int>(a.size()), lo, hi);
                a.insert(a.end(), {lo, hi});
                pty_.Write(a);
            }
        }
    }

    bool busy_;
    PtyPair pty_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(ServeFrames, AModuleThatRefusesOneFrameIsReadInTwoFromThenOn) {
    RefusingModule module;
    ServeProcess serve({"--line", module.path() + "=3", "--interval", "0.1", "-m", "N"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    ASSERT_TRUE(ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        const auto ok = Select(s, "tm60_polls_total", {{"result", "ok"}});
        return !ok.empty() && ok[0].value >= 4;
    })) << serve.Log();
    const auto s = ParseMetrics(serve.Scrape());
    // ch1 is register 0x0028: 40 * 10 + 3, in tenths of a degree.
    EXPECT_EQ(Select(s, "tm60_temperature_celsius", {{"channel", "1"}}).at(0).value, 40.3);
    EXPECT_EQ(Select(s, "tm60_temperature_celsius", {{"channel", "2"}}).at(0).value, 41.3);
    // The refusal that led to the smaller frames must not be counted as a failed poll.
    EXPECT_EQ(Select(s, "tm60_polls_total", {{"result", "exception"}}).at(0).value, 0);
    // One wide read in all: the refusal is remembered, not tried again at each poll.
    EXPECT_EQ(module.wideReads.load(), 1);
    // Four good polls of two reads each.
    EXPECT_GE(module.narrowReads.load(), 8);
    EXPECT_NE(serve.Log().find("smaller frames"), std::string::npos) << serve.Log();
}

// Exception 6 only asks for another try later, so serve has to stay with the wide frame and must
// not fall back for good.
TEST(ServeFrames, ABusyAnswerToTheOneFrameIsNoRefusal) {
    RefusingModule module(true);
    ServeProcess serve({"--line", module.path() + "=3", "--interval", "0.1", "-m", "N"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    ASSERT_TRUE(ScrapeUntil(
        serve,
        [](const std::vector<MetricSample>& s) {
            const auto ok = Select(s, "tm60_polls_total", {{"result", "ok"}});
            return !ok.empty() && ok[0].value >= 3;
        },
        std::chrono::seconds(5)))
        << serve.Log() << serve.Scrape();
    EXPECT_EQ(Metric(serve, "tm60_temperature_celsius", {{"channel", "1"}}), 40.3);
    EXPECT_EQ(module.narrowReads.load(), 0);
    // The one answered busy and at least one for each of the three good polls.
    EXPECT_GE(module.wideReads.load(), 4);
    EXPECT_EQ(serve.Log().find("smaller frames"), std::string::npos) << serve.Log();
}

struct StopRow {
    const char* name;
    int signal;
    // The line's state when the signal comes.
    enum State { InTimeouts, PortMissing, BetweenPolls } state;
};

class ServeStop : public testing::TestWithParam<StopRow> {};

// Brings serve into the row's state, sends the signal, and expects exit status 0 in under 500 ms.
TEST_P(ServeStop, EndsWithinHalfASecond) {
    const StopRow& row = GetParam();
    // Declared before serve so that it is destroyed after it, and the line outlives the process
    // that reads it. It stays null when the port is missing.
    std::unique_ptr<SimProcess> sim;
    std::vector<std::string> args;
    switch (row.state) {
    case StopRow::InTimeouts:
        // Nobody answers, and one module's three tries of 3 s last 9 s, so a signal after 300 ms
        // falls inside a wait.
        sim = std::make_unique<SimProcess>(std::vector<std::string>{"--silent"}, 0);
        args = {"--line", sim->link() + "=1-4", "--timeout", "3000", "--retries", "2"};
        break;
    case StopRow::PortMissing:
        args = {"--line", "/dev/tm60-no-such-port=1"};
        break;
    case StopRow::BetweenPolls:
        sim = std::make_unique<SimProcess>(std::vector<std::string>{}, 0);
        // With 60 s between polls, serve is idle for nearly a minute once the first values are in.
        args = {"--line", sim->link() + "=1", "--interval", "60"};
        break;
    }
    ServeProcess serve(args);
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    // Values of both channels prove that the first poll is over. The other two states never give a
    // value to wait for, so a fixed pause has to do.
    if (row.state == StopRow::BetweenPolls)
        ASSERT_TRUE(ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
            return Select(s, "tm60_temperature_celsius").size() == 2;
        }));
    else
        std::this_thread::sleep_for(milliseconds(300));
    // Starts at a value that fails the check below unless Stop stores a real exit status.
    int status = -1;
    const auto took = serve.Stop(row.signal, status);
    EXPECT_EQ(status, 0) << serve.Log();
    EXPECT_LT(took.count(), 500);
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Signals, ServeStop,
    testing::Values(StopRow{"TermInTimeouts", SIGTERM, StopRow::InTimeouts},
                    StopRow{"HangupInTimeouts", SIGHUP, StopRow::InTimeouts},
                    StopRow{"TermWhilePortMissing", SIGTERM, StopRow::PortMissing},
                    StopRow{"HangupBetweenPolls", SIGHUP, StopRow::BetweenPolls},
                    StopRow{"InterruptBetweenPolls", SIGINT, StopRow::BetweenPolls}),
    [](const testing::TestParamInfo<StopRow>& row) { return std::string(row.param.name); });

} // namespace

namespace {

// One live module among 15 dead ones keeps its interval, and when it stops answering
// tm60_up drops within an interval and its tries.
TEST(ServeHealth, DeadModulesNeverHoldUpALiveOne) {
    SimProcess sim({"--address", "1"}, 0);
    ASSERT_TRUE(sim.running());
    ServeProcess serve(
        {"--line", sim.link() + "=1-32", "--interval", "1", "--timeout", "200", "--retries", "2"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    const std::map<std::string, std::string> live{{"address", "1"}, {"result", "ok"}};
    // Waits until a dead module has a time-out counted, so the measurement starts with serve
    // already knowing that some do not answer.
    ASSERT_TRUE(ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        const auto tried =
            Select(s, "tm60_polls_total", {{"address", "16"}, {"result", "timeout"}});
        return !tried.empty() && tried[0].value >= 1;
    })) << serve.Log();
    // Without back-off a round takes 15 x 3 x 200 ms, and the live module is polled once
    // in 9 s.
    const double before = Metric(serve, "tm60_polls_total", live);
    const auto start = Clock::now();
    ASSERT_TRUE(ScrapeUntil(serve, [&](const std::vector<MetricSample>& s) {
        const auto ok = Select(s, "tm60_polls_total", live);
        return !ok.empty() && ok[0].value >= before + 4;
    })) << serve.Log();
    // Four more polls at 1 s apart take about 4 s, so 8 s leaves room for a slow machine.
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count(), 8000);
    EXPECT_LT(Metric(serve, "tm60_line_cycle_seconds", {}), 1.0);

    ASSERT_TRUE(sim.SetFaults("--silent")) << sim.Log();
    // Taken after the switch has returned, so the time needed to reach the simulator is not
    // counted.
    const auto silent = Clock::now();
    ASSERT_TRUE(ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        const auto up = Select(s, "tm60_up", {{"address", "1"}});
        return !up.empty() && up[0].value == 0;
    })) << serve.Log();
    // One interval and three tries of 200 ms, with room for a loaded machine.
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - silent).count(), 4000);
}

// A cut cable: eight modules fall silent at once. The first gets its retries, the others
// one try each, so the round shows them all down in 0.9 s + 7 x 0.3 s, not 8 x 0.9 s.
TEST(ServeHealth, ALineThatFallsSilentShowsInOneTryAModule) {
    SimProcess sim({"--address", "1-8"}, 0);
    ServeProcess serve(
        {"--line", sim.link() + "=1-8", "--interval", "1", "--timeout", "300", "--retries", "2"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    // Two good polls of the last address first, so that the zeros seen later come from the silence
    // and not from the start.
    ASSERT_TRUE(ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        const auto ok = Select(s, "tm60_polls_total", {{"address", "8"}, {"result", "ok"}});
        return !ok.empty() && ok[0].value >= 2;
    })) << serve.Log();
    ASSERT_TRUE(sim.SetFaults("--silent")) << sim.Log();
    const auto silent = Clock::now();
    ASSERT_TRUE(ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        const auto up = Select(s, "tm60_up");
        // The size is checked as well, because `all_of` is true for an empty list.
        return up.size() == 8 && std::all_of(up.begin(), up.end(),
                                             [](const MetricSample& m) { return m.value == 0; });
    })) << serve.Log();
    // One interval and 3 s of tries, with room for a loaded machine; 8 x 0.9 s without.
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - silent).count(), 6000);
}

TEST(ServeHealth, ALineThatCannotKeepItsIntervalSaysSoOnce) {
    // Each answer comes in two bursts 40 ms apart: eight modules take more than 0.1 s.
    SimProcess sim({"--address", "1-8", "--split", "40"}, 0);
    ServeProcess serve({"--line", sim.link() + "=1-8", "--interval", "0.1"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    ASSERT_TRUE(ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        const auto o = Select(s, "tm60_line_overruns_total");
        return !o.empty() && o[0].value >= 3;
    })) << serve.Log();
    // The pauses alone make 8 x 40 ms = 0.32 s a round, over three times the interval.
    EXPECT_GT(Metric(serve, "tm60_line_cycle_seconds", {}), 0.3);
    // A late round is not a failed one: the last module still counts as up.
    EXPECT_EQ(Metric(serve, "tm60_up", {{"address", "8"}}), 1);
    const std::string log = serve.Log();
    // At least three rounds have overrun by now, yet the warning stands in the log once.
    EXPECT_EQ(Count(log, "cannot keep its interval of 0.1 s"), 1u) << log;
}

} // namespace

namespace {

TEST(ServeHealth, TheProcessAndItsVersionAreInEveryScrape) {
    SimProcess sim({"--address", "1"}, 0);
    ServeProcess serve({"--line", sim.link() + "=1"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    const auto s = ParseMetrics(serve.Scrape());
    // The metric is in seconds since the epoch, so it is compared with the system clock, not the
    // steady one used for waiting.
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const auto start = Select(s, "process_start_time_seconds");
    ASSERT_EQ(start.size(), 1u);
    // Two minutes either way leave room for a slow start, yet a time since boot or one in
    // milliseconds would be far outside.
    EXPECT_NEAR(start[0].value, now, 120);
    EXPECT_GT(Select(s, "process_resident_memory_bytes").at(0).value, 1e6);
    EXPECT_GT(Select(s, "process_open_fds").at(0).value, 2);
    EXPECT_GE(Select(s, "process_cpu_seconds_total").at(0).value, 0);
    const auto build = Select(s, "tm60_build_info");
    ASSERT_EQ(build.size(), 1u);
    EXPECT_FALSE(build[0].labels.at("version").empty());
}

} // namespace
