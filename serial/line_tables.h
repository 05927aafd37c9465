// Line-setting tables: parallel arrays of texts and the codes the serial library takes.
#pragma once

#include <array>
#include <cstdint>

namespace Global {

extern std::array<const char*, 20> BaudTexts;
extern std::array<std::int16_t, 20> BaudCodes;
extern std::array<const char*, 5> ParityTexts;
extern std::array<std::int16_t, 5> ParityCodes;
extern std::array<const char*, 4> DataBitTexts;
extern std::array<std::int16_t, 4> DataBitCodes;
extern std::array<const char*, 2> StopBitTexts;
extern std::array<std::int16_t, 2> StopBitCodes;
extern bool LineTablesReady;

// Fills the tables once per run.
void InitLineTables();

// Baud code of a rate in bits per second; -1 when the rate has none.
std::int32_t BaudToCode(std::int32_t rate);

// Rate in bits per second of a baud code; -1 for an unknown code.
std::int32_t CodeToBaud(std::int32_t code);

} // namespace Global
