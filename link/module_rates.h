// Line rates: the module's own, and setting one the C library has no constant for.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Whether the module can be set to the rate (protocol::ModuleRates).
bool IsModuleRate(int rate);
// "600, 1200, ... 115200".
std::string RatesText();

// Reads the rate of the open serial descriptor back and, when it differs (libmodbus falls
// back to 9600 for a rate outside its table), sets it through termios2 (BOTHER) and reads
// it back again; false, with `error`, when the driver refuses it or runs another rate.
bool SetLineRate(int fd, int rate, std::string& error);

} // namespace cli
