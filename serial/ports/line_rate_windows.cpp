#include "serial/ports/line_rate.h"

// libmodbus sets the DCB of a Windows port from its own rate table; it is checked there.
bool SetLineRate(int, int, std::string& error) {
    error = "this build cannot set a rate outside libmodbus's table on Windows";
    return false;
}
