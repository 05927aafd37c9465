/*
 * Keeps the line settings as parallel arrays, where a text and its code share an index. The arrays
 * start out empty and are filled once, on first use. Both baud lookups trigger that filling
 * themselves, then scan for a match.
 */
#include "line_tables.h"

#include <cstdlib>

namespace Global {

std::array<const char*, 20> BaudTexts{};
std::array<std::int16_t, 20> BaudCodes{};
std::array<const char*, 5> ParityTexts{};
std::array<std::int16_t, 5> ParityCodes{};
std::array<const char*, 4> DataBitTexts{};
std::array<std::int16_t, 4> DataBitCodes{};
std::array<const char*, 2> StopBitTexts{};
std::array<std::int16_t, 2> StopBitCodes{};
bool LineTablesReady = false;

void InitLineTables() {
    if (LineTablesReady)
        return;
    BaudTexts = {"50",    "75",    "110",    "134",    "150",    "300",   "600",
                 "1200",  "1800",  "2400",   "4800",   "7200",   "9600",  "19200",
                 "38400", "57600", "115200", "230400", "460800", "921600"};
    // A baud code is its rate's position, so 9600 at index 12 has code 12.
    for (std::size_t i = 0; i < BaudCodes.size(); ++i)
        BaudCodes[i] = static_cast<std::int16_t>(i);
    ParityTexts = {"None", "Even", "Odd", "Mark", "Space"};
    // Follows the order of the texts above: Even is 24, Odd is 8.
    ParityCodes = {0, 24, 8, 40, 56};
    DataBitTexts = {"5", "6", "7", "8"};
    DataBitCodes = {0, 1, 2, 3};
    StopBitTexts = {"1", "2"};
    StopBitCodes = {0, 4};
    LineTablesReady = true;
}

// Filling comes first because atol must not be given the null pointers the arrays start with. An
// unlisted rate such as 56000 gives -1.
std::int32_t BaudToCode(std::int32_t rate) {
    InitLineTables();
    for (std::size_t i = 0; i < BaudTexts.size(); ++i) {
        if (std::atol(BaudTexts[i]) == rate)
            return BaudCodes[i];
    }
    return -1;
}

std::int32_t CodeToBaud(std::int32_t code) {
    InitLineTables();
    for (std::size_t i = 0; i < BaudCodes.size(); ++i) {
        if (BaudCodes[i] == code)
            return static_cast<std::int32_t>(std::atol(BaudTexts[i]));
    }
    return -1;
}

} // namespace Global
