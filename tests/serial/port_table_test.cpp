// The port table without Qt: from TM60_PORTS, and from a fake sysfs tree.
#include "serial/ports/port_table.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A sysfs class folder of ttys, as the kernel lays it out: a device link for those with
// hardware behind them, a type file for the UARTs of serial_core.
class FakeSysfs : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("tm60-sysfs-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "devices" / "platform");
        fs::create_directories(root / "class" / "tty");
    }
    void TearDown() override { fs::remove_all(root); }

    void Tty(const std::string& name, bool device, const char* type = nullptr) {
        const fs::path dir = root / "class" / "tty" / name;
        fs::create_directories(dir);
        if (device)
            fs::create_directory_symlink(root / "devices" / "platform", dir / "device");
        if (type)
            std::ofstream(dir / "type") << type << "\n";
    }
    std::vector<std::string> Table() const {
        return PortTable::FromSysfs((root / "class" / "tty").string(), "/dev").entries();
    }

    fs::path root;
};

TEST_F(FakeSysfs, PhantomUartsAndTtysWithoutDeviceAreLeftOut) {
    Tty("console", false);
    Tty("tty0", false);
    Tty("ptmx", false);
    for (int n = 0; n < 32; ++n)
        Tty("ttyS" + std::to_string(n), true, n == 4 ? "4" : "0");
    Tty("ttyUSB0", true);
    EXPECT_EQ(Table(), (std::vector<std::string>{"/dev/ttyS4", "/dev/ttyUSB0"}));
}

TEST_F(FakeSysfs, AnAdapterIsCom1OnAPcWithPhantomPorts) {
    for (int n = 0; n < 32; ++n)
        Tty("ttyS" + std::to_string(n), true, "0");
    Tty("ttyUSB0", true);
    const PortTable table = PortTable::FromSysfs((root / "class" / "tty").string(), "/dev");
    EXPECT_EQ(table.DevicePath(1), "/dev/ttyUSB0");
    EXPECT_EQ(table.DevicePath(2), "");
}

TEST_F(FakeSysfs, NamesComeInNaturalOrderAndSubfoldersAsPaths) {
    for (const char* name : {"ttyUSB10", "ttyS1", "ttyACM0", "ttyUSB2", "ttyS0", "ttyUSB1"})
        Tty(name, true, std::string(name).rfind("ttyS", 0) == 0 ? "4" : nullptr);
    Tty("usb!ttyX0", true);
    EXPECT_EQ(Table(),
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB1",
                                        "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/usb/ttyX0"}));
}

TEST_F(FakeSysfs, AMissingFolderIsAnEmptyTable) {
    EXPECT_EQ(PortTable::FromSysfs((root / "nothing").string(), "/dev").size(), 0);
}

TEST(PortTableFromList, EntryKIsComKAndEmptyEntriesLeaveANumberFree) {
    const PortTable table = PortTable::FromList(",, /dev/pts/7 ,");
    EXPECT_EQ(table.size(), 4);
    EXPECT_EQ(table.DevicePath(1), "");
    EXPECT_EQ(table.DevicePath(3), "/dev/pts/7");
    EXPECT_EQ(table.DevicePath(4), "");
    EXPECT_EQ(table.DevicePath(0), "");
    EXPECT_EQ(table.DevicePath(5), "");
}

TEST(PortTableFromEnvironment, Tm60PortsWinsOverTheSystem) {
    ::setenv("TM60_PORTS", "/dev/ttyUSB7,/dev/ttyS0", 1);
    const PortTable table = PortTable::FromEnvironment();
    ::unsetenv("TM60_PORTS");
    EXPECT_EQ(table.entries(), (std::vector<std::string>{"/dev/ttyUSB7", "/dev/ttyS0"}));
}

struct OrderRow {
    const char* name;
    const char* before;
    const char* after;
};

class NaturalOrder : public testing::TestWithParam<OrderRow> {};

TEST_P(NaturalOrder, FirstBeforeSecond) {
    EXPECT_TRUE(NaturalLess(GetParam().before, GetParam().after));
    EXPECT_FALSE(NaturalLess(GetParam().after, GetParam().before));
}

INSTANTIATE_TEST_SUITE_P(
    Names, NaturalOrder,
    testing::Values(OrderRow{"NumbersByValue", "/dev/ttyUSB2", "/dev/ttyUSB10"},
                    OrderRow{"LettersBeforeNumbersDiffer", "/dev/ttyACM9", "/dev/ttyS0"},
                    OrderRow{"AcrossThe8250Range", "/dev/ttyS9", "/dev/ttyS31"},
                    OrderRow{"PrefixFirst", "/dev/ttyS", "/dev/ttyS0"},
                    OrderRow{"FewerLeadingZerosFirst", "/dev/ttyS1", "/dev/ttyS01"},
                    OrderRow{"LaterDigitRun", "/dev/a1b2", "/dev/a1b10"}),
    [](const testing::TestParamInfo<OrderRow>& row) { return std::string(row.param.name); });

TEST(NaturalOrderOfEqualNames, IsNotLess) {
    EXPECT_FALSE(NaturalLess("/dev/ttyS3", "/dev/ttyS3"));
}

} // namespace
