// The register table's own consistency: what a typo in a row would break.
#include "reads.h"
#include "register_table.h"
#include "writes.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace protocol;

namespace {

TEST(RegisterTable, AddressesAndNamesAreUniqueAndFoundAgain) {
    std::set<std::uint16_t> addresses;
    std::set<std::string> names;
    for (const Register& r : Registers()) {
        EXPECT_TRUE(addresses.insert(r.address).second) << r.name;
        EXPECT_TRUE(names.insert(r.name).second) << r.name;
        EXPECT_EQ(RowAt(r.address), &r);
        EXPECT_EQ(RowNamed(r.name), &r);
        EXPECT_EQ(&Row(r.id), &r);
        EXPECT_LT(r.address, RegisterSpan());
    }
    EXPECT_EQ(RowAt(0x0700), nullptr);
    EXPECT_EQ(RowNamed("nothing"), nullptr);
}

// A block read covers consecutive registers of one kind: channel 1, then channel 2.
TEST(RegisterTable, BlockReadsCoverTwoChannelsOfOneKind) {
    for (const ReadRow& row : ReadRows()) {
        for (const Reg first : {row.first, row.alternative}) {
            const Register& r = Row(first);
            EXPECT_NE(r.value, Value::None) << r.name;
            if (row.count < 2)
                continue;
            const Register* second = RowAt(static_cast<std::uint16_t>(r.address + 1));
            ASSERT_NE(second, nullptr) << r.name;
            EXPECT_EQ(second->type, r.type) << r.name;
            EXPECT_EQ(second->scale, r.scale) << r.name;
            EXPECT_NE(second->value, r.value) << r.name;
        }
    }
}

TEST(RegisterTable, WritesGoToWritableRegistersOfTheSameValue) {
    for (const WriteRow& row : WriteRows()) {
        const Register& fine = Row(row.first);
        const Register& coarse = Row(row.coarse);
        EXPECT_NE(fine.type, Type::Block) << fine.name;
        EXPECT_EQ(fine.value, coarse.value) << fine.name;
        EXPECT_EQ(row.encoding == Encoding::Command, fine.type == Type::Command) << fine.name;
    }
}

TEST(RegisterTable, BaudCodesAndRates) {
    const CodeTable codes = BaudCodes();
    EXPECT_EQ(std::string(codes[kBaudCodeUnusable]), "43000");
    EXPECT_EQ(std::string(codes[kBaudCode9600]), "9600");
    for (int code = 1; code < static_cast<int>(codes.size); ++code)
        EXPECT_EQ(BaudCodeOf(RateOfBaudCode(code).value()), code);
    EXPECT_FALSE(RateOfBaudCode(0));
    EXPECT_FALSE(RateOfBaudCode(static_cast<int>(codes.size)));
    EXPECT_FALSE(BaudCodeOf(300)) << "the module has no code for 300 baud";
}

} // namespace
