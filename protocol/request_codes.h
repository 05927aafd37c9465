// Request codes: what the next valid reply is decoded as.
#pragma once

namespace protocol::code {
// Names the numbers that tie a reply to its request. Apart from the scan's -1, each equals a code
// in the register table, such as 2 for ch1, so a number changed here must change there too.
constexpr int kScan = -1;
constexpr int kWrite = 0;
constexpr int kTempCh1 = 2;
constexpr int kTempCh2 = 3;
constexpr int kCommReset = 4;
constexpr int kTempAll = 6;
constexpr int kId = 7;
constexpr int kModuleTemp = 8;
constexpr int kAddress = 9;
constexpr int kBaud = 10;
constexpr int kSensorType = 11;
constexpr int kUpdateSpeed = 12;
constexpr int kBValueCh1 = 20;
constexpr int kBValueCh2 = 21;
constexpr int kBValueAll = 28;
constexpr int kOffsetCh1 = 31;
constexpr int kOffsetCh2 = 32;
constexpr int kOffsetAll = 39;
constexpr int kStopBits = 40;
constexpr int kParity = 41;
constexpr int kNtcCh1 = 50;
constexpr int kNtcCh2 = 51;
constexpr int kNtcAll = 58;
} // namespace protocol::code
