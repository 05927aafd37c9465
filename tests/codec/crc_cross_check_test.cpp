// Our CRC against libmodbus's: libmodbus completes random requests and writes them
// into a pseudo-terminal, we read them back and compare the last two bytes.
#include "codec/frame_codec.h"
#include "tests/support/pty_pair.h"

#include <gtest/gtest.h>
#include <modbus.h>
#include <random>

#include <fcntl.h>
#include <unistd.h>

TEST(CrcCrossCheck, MatchesLibmodbusOnRandomFrames) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    modbus_t* ctx = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    ASSERT_NE(ctx, nullptr);
    // libmodbus writes on the master side, we read on the slave side.
    int slave = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    modbus_set_socket(ctx, pty.master());

    std::mt19937 rng(20261231);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(2, 60);
    for (int round = 0; round < 200; ++round) {
        ByteArray request(static_cast<std::size_t>(length(rng)));
        for (auto& b : request)
            b = static_cast<std::uint8_t>(byte(rng));
        ASSERT_EQ(modbus_send_raw_request(ctx, request.data(), static_cast<int>(request.size())),
                  static_cast<int>(request.size()) + 2);
        ByteArray wire(request.size() + 2);
        std::size_t got = 0;
        while (got < wire.size()) {
            const ssize_t n = ::read(slave, wire.data() + got, wire.size() - got);
            ASSERT_GT(n, 0);
            got += static_cast<std::size_t>(n);
        }
        std::uint8_t lo = 0;
        std::uint8_t hi = 0;
        GetCRC(request, static_cast<int>(request.size()), lo, hi);
        EXPECT_EQ(lo, wire[request.size()]) << GetHEXString(wire);
        EXPECT_EQ(hi, wire[request.size() + 1]) << GetHEXString(wire);
        EXPECT_TRUE(CheckCRC(wire, static_cast<int>(wire.size())));
    }
    ::close(slave);
    modbus_set_socket(ctx, -1);
    modbus_free(ctx);
}
