#include "protocol/register_table.h"
#include "protocol/request.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

struct RequestRow {
    const char* name;
    Request request;
    const char* frame; // with CRC
};

class RequestBytesOf : public testing::TestWithParam<RequestRow> {};

TEST_P(RequestBytesOf, Frame) {
    const RequestRow& r = GetParam();
    const ByteArray frame = RequestFrame(r.request);
    EXPECT_EQ(GetHEXString(frame), r.frame);
    EXPECT_EQ(GetHEXString(RequestBytes(r.request)) +
                  GetHEXString({frame.end() - 2, frame.end()}).insert(0, " "),
              r.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Device, RequestBytesOf,
    testing::Values(RequestRow{"Read", ReadRequest(1, 0x28, 1), "01 03 00 28 00 01 04 02"},
                    RequestRow{"WriteOne", WriteRequest(1, 0x258, 3950), "01 06 02 58 0F 6E 8D BD"},
                    RequestRow{"WriteTwo", WriteRequest(0, 0x1F4, {0x0032, 0xFF83}),
                               "00 10 01 F4 00 02 04 00 32 FF 83 55 EA"}),
    [](const testing::TestParamInfo<RequestRow>& info) { return std::string(info.param.name); });

} // namespace
