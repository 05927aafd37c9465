// The register table's own consistency: what a typo in a row would break.
#include "protocol/reads.h"
#include "protocol/register_table.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace protocol;

namespace {

TEST(RegisterTable, AddressesAndNamesAreUniqueAndFoundAgain) {
    std::set<std::uint16_t> addresses;
    std::set<std::string> names;
    for (std::size_t i = 0; i < RowCount(); ++i) {
        const ValueId id = IdAt(i);
        const ValueRow& r = Row(id);
        EXPECT_TRUE(names.insert(r.name).second) << r.name;
        EXPECT_EQ(Find(r.name), id);
        for (const Place* p : {&r.plain, &r.fine, &r.coarse}) {
            if (!p->exists())
                continue;
            EXPECT_TRUE(addresses.insert(p->address).second) << r.name;
            const auto at = RowAt(p->address);
            ASSERT_TRUE(at) << r.name;
            EXPECT_EQ(at->id, id);
            EXPECT_EQ(at->place, p);
            EXPECT_LT(p->address, RegisterSpan());
        }
    }
    EXPECT_FALSE(RowAt(0x0700));
    EXPECT_FALSE(Find("nothing"));
}

// A group read or pair write covers consecutive registers of one kind: channel 1, then
// channel 2, at every resolution and model.
TEST(RegisterTable, GroupsCoverTwoChannelsOfOneKind) {
    for (std::size_t i = 0; i + 1 < RowCount(); ++i) {
        const ValueRow& r = Row(IdAt(i));
        const bool starts =
            (r.group.code != 0 && (i == 0 || Row(IdAt(i - 1)).group.code != r.group.code)) ||
            r.pairWrite;
        if (!starts)
            continue;
        const ValueRow& next = Row(IdAt(i + 1));
        for (int model = kNoModel; model < kModelCount; ++model)
            for (bool fine : {false, true}) {
                const Place& a = PlaceOf(r, model, fine);
                const Place& b = PlaceOf(next, model, fine);
                EXPECT_EQ(b.address, a.address + 1) << r.name;
                EXPECT_EQ(b.scale, a.scale) << r.name;
                EXPECT_EQ(next.type, r.type) << r.name;
            }
        if (r.group.code != 0) {
            EXPECT_EQ(r.group.count, 2) << r.name;
        }
    }
}

TEST(RegisterTable, RequestCodesAreUnique) {
    std::set<int> codes;
    for (std::size_t i = 0; i < RowCount(); ++i) {
        const ValueRow& r = Row(IdAt(i));
        if (r.readCode != 0) {
            EXPECT_TRUE(codes.insert(r.readCode).second) << r.name;
            EXPECT_EQ(ReadOfCode(r.readCode)->value(), IdAt(i));
        }
    }
    for (std::size_t i = 0; i < RowCount(); ++i) {
        const ValueRow& r = Row(IdAt(i));
        if (r.group.code != 0 && ReadOfCode(r.group.code)->value() == IdAt(i)) {
            EXPECT_TRUE(codes.insert(r.group.code).second) << r.name;
        }
    }
    EXPECT_EQ(codes.count(kWriteCode), 0u);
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
