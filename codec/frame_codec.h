// Modbus RTU frame codec: command text, CRC-16/MODBUS, frame test, hex text and
// register conversions. Standard library only, no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using ByteArray = std::vector<std::uint8_t>;

// Command text ("01 03 00 28 00 01") to bytes. Spaces at both ends are ignored;
// pieces are split at every occurrence of Delimiter. Empty text, an empty piece, a
// non-hex character or a value above 255 gives no result, so nothing is ever sent
// from a text that does not parse.
std::optional<ByteArray> GetByteArrForHexString(std::string_view inHexString,
                                                std::string_view Delimiter = " ");

// CRC-16/MODBUS over the first Nums bytes (clamped to the array); no byte covered
// leaves both out bytes at 0xFF.
void GetCRC(const ByteArray& Data, int Nums, std::uint8_t& crcL, std::uint8_t& crcH);

// True when the last two of the first Nums bytes are the CRC of the bytes before them,
// low byte first. Fewer than 3 bytes, or Nums beyond the array, is false.
bool CheckCRC(const ByteArray& Data, int Nums);

// Monitor text: two upper-case digits a byte, single spaces between; "" for no bytes.
std::string GetHEXString(const ByteArray& bData);

// Signed 16-bit value of high byte a and low byte B, given as a float in Nums: the
// name says integer, but the value is single precision, as the decoders divide it.
void byte_to_Integer(float& Nums, std::uint8_t a, std::uint8_t B);

// "300,600,1200" to integers; any piece that is not a decimal 32-bit integer gives no
// result.
std::optional<std::vector<std::int32_t>> initArr_Long(std::string_view sArr);

// Command text to a frame: its bytes followed by the CRC, low byte first.
std::optional<ByteArray> CompleteFrame(std::string_view commandText);

// The byte rule: the low 8 bits of x as two upper-case hex digits (300 -> "2C",
// -200 -> "38").
std::string ByteText(std::int64_t x);

// The value of a hex digit (either case), -1 for any other character.
int HexDigit(char c);
