// The reason a system call failed, in words. The Win32 calls under libmodbus set no
// errno on Windows, so there the reason is Windows' own message for GetLastError().
#pragma once

#include <string>

namespace cli {

// The reason for a failure whose errno (or libmodbus error) is `err`: on Windows, unless
// `err` is one of libmodbus's own, the text of the thread's last Windows error.
std::string SystemErrorText(int err);

// Whether the failure is that of a device that has gone (a USB adapter pulled out): on
// Windows by the thread's last Windows error, elsewhere false (errno tells there).
bool SystemErrorGone();

#ifdef _WIN32
// Windows' message for an error code, in English where Windows has it, then the code:
// "Access is denied (Windows error 5)".
std::string WindowsErrorText(unsigned long code);
#endif

} // namespace cli
