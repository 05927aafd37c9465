// The module simulator against independent peers: mbpoll, and cComm on the real layer.
#include "protocol/firmware_codes.h"
#include "protocol/register_table.h"
#include "tests/support/line_client.h"
#include "tests/support/sim_process.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

// Returns what the command wrote to standard output, so callers add 2>&1 to see errors too. The
// exit status is dropped, and a command that cannot be started gives an empty string.
std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    // fread adds no terminating zero, so exactly the n bytes read are appended.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

// Turns hex text without its CRC into the complete frame. A text that cannot be completed gives an
// empty array, which would look like a missing reply, so the texts passed in must be well formed.
ByteArray Frame(const char* text) {
    return CompleteFrame(text).value_or(ByteArray{});
}

// The same temperatures are read at two scales: registers 40 and 41 hold tenths, so 21.5 reads
// 215, and registers 680 and 681 hold hundredths, so it reads 2150. In the command, -0 makes
// mbpoll count registers from 0, and -1 makes it poll once; without that it would go on polling
// and Shell would not return.
TEST(SimWithMbpoll, ReadsTheTemperaturesItWasStartedWith) {
    SimProcess sim({"--ch1", "21.5", "--ch2", "30.7"}, 0);
    ASSERT_TRUE(sim.running());
    const std::string coarse =
        Shell("mbpoll -m rtu -a 1 -b 9600 -P none -t 4 -0 -1 -r 40 -c 2 " + sim.link() + " 2>&1");
    EXPECT_NE(coarse.find("[40]: \t215"), std::string::npos) << coarse;
    EXPECT_NE(coarse.find("[41]: \t307"), std::string::npos) << coarse;
    const std::string fine =
        Shell("mbpoll -m rtu -a 1 -b 9600 -P none -t 4 -0 -1 -r 680 -c 2 " + sim.link() + " 2>&1");
    EXPECT_NE(fine.find("[680]: \t2150"), std::string::npos) << fine;
    EXPECT_NE(fine.find("[681]: \t3070"), std::string::npos) << fine;
}

TEST(SimWithMbpoll, WritesAreAppliedAndReadBack) {
    SimProcess sim({}, 0);
    const std::string base = "mbpoll -m rtu -a 1 -b 9600 -P none -t 4 -0 -1 -r 600 ";
    const std::string wrote = Shell(base + sim.link() + " 4100 2>&1");
    EXPECT_NE(wrote.find("Written 1 references"), std::string::npos) << wrote;
    // A second mbpoll run does the reading, so the value has to come from the simulator's
    // registers and not from the writer's memory.
    const std::string read = Shell(base + "-c 1 " + sim.link() + " 2>&1");
    EXPECT_NE(read.find("[600]: \t4100"), std::string::npos) << read;
}

class SimLine : public testing::Test {
protected:
    // Called by each test instead of SetUp because the simulator's options differ; sim and line
    // are null until then.
    void Start(std::vector<std::string> args = {}) {
        sim = std::make_unique<SimProcess>(std::move(args), 1);
        ASSERT_TRUE(sim->running());
        line = std::make_unique<LineClient>();
        ASSERT_EQ(line->Open(1, 9600), 0);
    }
    // The client lets go of the line before the simulator at its other end is stopped.
    void TearDown() override {
        line.reset();
        sim.reset();
    }
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<LineClient> line;
};

TEST_F(SimLine, AnswersTheChannelOneReadWith25Degrees) {
    Start();
    // The request is spelled out with its CRC, 04 02, so it does not rely on a helper to compute
    // one. Register 0x0028 is 40, and the answer 00 FA is 250 tenths, or 25.0 degrees.
    const ByteArray reply = line->Exchange({0x01, 0x03, 0x00, 0x28, 0x00, 0x01, 0x04, 0x02});
    EXPECT_EQ(GetHEXString(reply), "01 03 02 00 FA 38 07");
}

// In standard Modbus address 0 is a broadcast that gets no reply. This module answers it, and with
// its own address, 07, in the first byte.
TEST_F(SimLine, ServesAddressZeroLikeItsOwn) {
    Start({"--address", "7"});
    const ByteArray reply = line->Request("00 03 02 58 00 02");
    ASSERT_TRUE(CheckCRC(reply, static_cast<int>(reply.size()))) << GetHEXString(reply);
    EXPECT_EQ(GetHEXString(ByteArray(reply.begin(), reply.begin() + 7)), "07 03 04 0F 6E 0F 6E");
}

TEST_F(SimLine, IgnoresOtherStationsAndOtherRatesButGoesOnServing) {
    Start({"--address", "3"});
    EXPECT_TRUE(line->Request("05 03 00 28 00 01", 800).empty());
    // Asking the right station after the ignored request shows that the silence was a choice and
    // that the simulator is still serving.
    EXPECT_FALSE(line->Request("03 03 00 28 00 01").empty()) << sim->Log();
    line->Close();
    ASSERT_EQ(line->Open(1, 19200), 0);
    EXPECT_TRUE(line->Request("03 03 00 28 00 01", 800).empty());
    line->Close();
    ASSERT_EQ(line->Open(1, 9600, 1, 0), 0);
    EXPECT_TRUE(line->Request("03 03 00 28 00 01", 800).empty()) << "two stop bits";
}

// Function 06 returns the whole request. Function 10 returns just the start register and the
// count, without the data, so the read that follows is what shows that 03 E8 and FC 18 were
// stored.
TEST_F(SimLine, EchoesWritesOfBothFunctions) {
    Start();
    EXPECT_EQ(GetHEXString(line->Request("01 06 02 58 0F 6E")),
              GetHEXString(Frame("01 06 02 58 0F 6E")));
    EXPECT_EQ(GetHEXString(line->Request("01 10 01 F4 00 02 04 03 E8 FC 18")),
              GetHEXString(Frame("01 10 01 F4 00 02")));
    EXPECT_EQ(GetHEXString(line->Request("01 03 01 F4 00 02")),
              GetHEXString(Frame("01 03 04 03 E8 FC 18")));
}

// Register 0x001E holds the station address. After 9 is written, address 1 falls silent and 9
// answers, with no restart between.
TEST_F(SimLine, NewStationAddressAppliesAtOnce) {
    Start();
    EXPECT_FALSE(line->Request("01 06 00 1E 00 09").empty());
    EXPECT_TRUE(line->Request("01 03 00 1E 00 01", 800).empty());
    EXPECT_EQ(GetHEXString(line->Request("09 03 00 1E 00 01")),
              GetHEXString(Frame("09 03 02 00 09")));
}

// The firmware takes station addresses 1 to 247 only; any other is refused with an
// exception and changes nothing.
TEST_F(SimLine, StationAddressOutsideTheRangeIsRefused) {
    Start();
    // The values are 0, 248 and 257. The last has a low byte of 1, a valid address, so the
    // simulator must judge the whole word. In the reply, 86 is function 06 with the high bit set,
    // and 03 is Modbus's code for an illegal value.
    for (const char* value : {"00 00", "00 F8", "01 01"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(GetHEXString(line->Request((std::string("01 06 00 1E ") + value).c_str())),
                  GetHEXString(Frame("01 86 03")));
        EXPECT_EQ(GetHEXString(line->Request("01 03 00 1E 00 01")),
                  GetHEXString(Frame("01 03 02 00 01")));
    }
    EXPECT_NE(sim->Log().find("refused"), std::string::npos) << sim->Log();
}

// Both resets get the same echo, so the echo cannot show whether one took effect; the read of the
// address register after each does.
TEST_F(SimLine, CommunicationResetWorksOnlyJustAfterPowerUp) {
    Start({"--address", "5", "--baud", "19200", "--stop", "2"});
    line->Close();
    // Start opened the line at 9600, but this module was started at 19200 with two stop bits and
    // ignores other settings, so the line is opened again to match.
    ASSERT_EQ(line->Open(1, 19200, 1, 0), 0);
    // The firmware's restart and communication-reset codes.
    const std::string restart = "05 06 00 25 5A A5";
    const std::string reset = "05 06 01 09 A5 5A";

    // Too late: more than two seconds after power-up the reset is echoed and ignored.
    std::this_thread::sleep_for(std::chrono::milliseconds(protocol::kCommResetWindowMs + 300));
    EXPECT_EQ(GetHEXString(line->Request(reset.c_str())), GetHEXString(Frame(reset.c_str())));
    EXPECT_FALSE(line->Request("05 03 00 1E 00 01").empty());

    // A restart is a power-up; a reset right after it returns 9600 8N1, address 1.
    EXPECT_FALSE(line->Request(restart.c_str()).empty());
    EXPECT_EQ(GetHEXString(line->Request(reset.c_str())), GetHEXString(Frame(reset.c_str())));
    EXPECT_TRUE(line->Request("05 03 00 1E 00 01", 800).empty());
    // The successful reset has also changed the line settings, so the client must go back to 9600
    // with one stop bit before it can reach address 1.
    line->Close();
    ASSERT_EQ(line->Open(1, 9600, 0, 0), 0);
    EXPECT_EQ(GetHEXString(line->Request("01 03 00 1E 00 02")),
              GetHEXString(Frame("01 03 04 00 01 00 05")));
}

// The options replace the default codes instead of adding to them, so a default code now gets
// exception 03.
TEST_F(SimLine, OtherFirmwareCodesRefuseTheDefaults) {
    Start({"--restart-code", "0x1234", "--reset-code", "0xbeef"});
    // The firmware's default codes, 0x5AA5 and 0xA55A.
    const std::string defaultRestart = "01 06 00 25 5A A5";
    const std::string defaultReset = "01 06 01 09 A5 5A";
    EXPECT_EQ(GetHEXString(line->Request(defaultRestart.c_str())), GetHEXString(Frame("01 86 03")));
    EXPECT_EQ(GetHEXString(line->Request(defaultReset.c_str())), GetHEXString(Frame("01 86 03")));
    EXPECT_NE(sim->Log().find("restart with 0x5AA5 refused: this module takes 0x1234"),
              std::string::npos)
        << sim->Log();
    // Its own codes are echoed; the reset right after the restart returns address 1.
    EXPECT_EQ(GetHEXString(line->Request("01 06 00 25 12 34")),
              GetHEXString(Frame("01 06 00 25 12 34")));
    EXPECT_EQ(GetHEXString(line->Request("01 06 01 09 BE EF")),
              GetHEXString(Frame("01 06 01 09 BE EF")));
}

TEST(SimOptions, CodesMustBeHexWords) {
    // 23205 is 0x5AA5, the default restart code, written in decimal. It is refused for its form,
    // not its value, and the simulator does not start.
    SimProcess sim({"--restart-code", "23205"}, 0);
    EXPECT_FALSE(sim.running());
}

TEST_F(SimLine, SilentNeverAnswersUntilTheControlFileSaysSo) {
    Start({"--silent"});
    EXPECT_TRUE(line->Request("01 03 00 28 00 01", 800).empty());
    // An empty fault list clears the fault in the running simulator, so the next request is
    // answered without a restart.
    ASSERT_TRUE(sim->SetFaults("")) << sim->Log();
    EXPECT_FALSE(line->Request("01 03 00 28 00 01").empty());
}

TEST_F(SimLine, BadCrcCorruptsTheReply) {
    Start({"--bad-crc"});
    const ByteArray reply = line->Request("01 03 00 28 00 01");
    // The size is settled first because the next checks take seven and five bytes from the reply.
    // The first five are still correct; the damage is confined to the CRC.
    ASSERT_EQ(reply.size(), 7u);
    EXPECT_FALSE(CheckCRC(reply, 7));
    EXPECT_EQ(GetHEXString(ByteArray(reply.begin(), reply.begin() + 5)), "01 03 02 00 FA");
}

TEST_F(SimLine, ExceptionAnswersWithTheCode) {
    Start({"--exception", "2"});
    // The function byte 03 comes back as 83, with the high bit marking an exception, followed by
    // the code given on the command line.
    EXPECT_EQ(GetHEXString(line->Request("01 03 00 28 00 01")), "01 83 02 C0 F1");
}

TEST_F(SimLine, SplitSendsTwoBursts) {
    // Far enough apart that the quiet gap (>100 ms, seen at a 50 ms poll) always ends
    // the first burst before the second arrives.
    Start({"--split", "400"});
    // Sent directly, because the test has to wait for two receive events and not for one reply.
    // The data is read after both, so GetData returns the two parts joined into the full seven
    // bytes.
    ASSERT_TRUE(line->comm().SendData(Frame("01 03 00 28 00 01")) == 0);
    ASSERT_TRUE(WaitUntil([&] { return line->onCommCount() >= 2; }, 5000));
    EXPECT_EQ(GetHEXString(line->comm().GetData()), "01 03 02 00 FA 38 07");
}

TEST_F(SimLine, NoiseFollowsEachReply) {
    Start({"--noise"});
    EXPECT_EQ(GetHEXString(line->Request("01 03 00 28 00 01")), "01 03 02 00 FA 38 07");
    // The reply above came back without extra bytes, so this noise is a burst of its own, three
    // bytes long, and has to be listened for separately.
    const ByteArray stray = line->Listen(5000);
    EXPECT_EQ(stray.size(), 3u) << GetHEXString(stray);
}

TEST_F(SimLine, GluedNoiseAndDoubledRepliesShapeOneBurst) {
    struct Row {
        const char* fault;
        const char* burst;
    };
    const Row rows[] = {
        {"--noise-before", "FF 00 55 01 03 02 00 FA 38 07"},
        {"--noise-after", "01 03 02 00 FA 38 07 FF 00 55"},
        {"--double", "01 03 02 00 FA 38 07 01 03 02 00 FA 38 07"},
    };
    Start();
    for (const Row& row : rows) {
        // One simulator serves all rows. Each call replaces the previous faults, or the leading
        // noise of the first row would also appear in the later bursts.
        ASSERT_TRUE(sim->SetFaults(row.fault)) << sim->Log();
        EXPECT_EQ(GetHEXString(line->Request("01 03 00 28 00 01")), row.burst) << row.fault;
    }
}

TEST_F(SimLine, BabbleFillsTheLineWithoutAQuietGap) {
    Start({"--babble"});
    // A receive event needs a quiet gap on the line. Babble leaves none, so more than 2000 bytes
    // pile up while the event count stays at 0.
    EXPECT_TRUE(WaitUntil([&] { return line->comm().DataLen() > 2000; }, 10000));
    EXPECT_EQ(line->onCommCount(), 0);
}

TEST_F(SimLine, SentinelTemperatures) {
    Start({"--sentinel"});
    // The marker is the raw word F8 00, -2048 as a signed value. It is the same in the hundredths
    // registers at 0x02A8 (680) and in register 0x0020, so it is not scaled like a temperature.
    EXPECT_EQ(GetHEXString(line->Request("01 03 02 A8 00 02")),
              GetHEXString(Frame("01 03 04 F8 00 F8 00")));
    EXPECT_EQ(GetHEXString(line->Request("01 03 00 20 00 01")),
              GetHEXString(Frame("01 03 02 F8 00")));
}

// The 0.01 degree registers hold -327.68 to 327.67 degrees.
TEST(SimOptions, TemperaturesBeyondTheFineRegistersAreRefused) {
    // The limits are those of a signed 16-bit word in hundredths: 327.67 is 32767, and 327.68
    // would be 32768, one too many. nan has its own row because every ordered comparison with it
    // is false, so a plain check for too low or too high would let it through.
    for (const char* bad : {"327.68", "-327.69", "1000", "nan"}) {
        // The shell prints the exit status because Shell drops it. The range message is checked as
        // well, since the link's missing directory could also make the start fail.
        const std::string out = Shell(SimProcess::Binary() + " --link /nonexistent/x --ch1 " + bad +
                                      " 2>&1; echo status=$?");
        EXPECT_NE(out.find("-327.68 to 327.67"), std::string::npos) << bad << ": " << out;
        EXPECT_EQ(out.find("status=0"), std::string::npos) << bad;
    }
    SimProcess sim({"--ch1", "327.67", "--ch2", "-327.68"}, 0);
    EXPECT_TRUE(sim.running());
}

TEST(SimProcessFixture, StopRemovesTheLink) {
    std::string link;
    {
        // The inner block ends the simulator's life before the last check; the link's path is
        // copied out because sim no longer exists by then.
        SimProcess sim({}, 0);
        ASSERT_TRUE(sim.running());
        link = sim.link();
        EXPECT_EQ(::access(link.c_str(), F_OK), 0);
    }
    EXPECT_NE(::access(link.c_str(), F_OK), 0);
}

} // namespace
