// The rate of an open serial descriptor, any rate included: 56000 has no constant in the C
// library's termios, so it goes through the kernel's termios2 (BOTHER).
#pragma once

#include <string>

// The rate the descriptor runs (on a pty's master side: the rate its client set); -1 when
// the driver has no termios2.
int LineRate(int fd);

// Whether the descriptor runs `rate` by the C library's termios: the fallback where
// termios2 is missing (qemu-user, some old drivers); false for a rate it has no constant for.
bool ClassicLineRateIs(int fd, int rate);

// Reads the rate of the open descriptor back and, when it differs (libmodbus falls back
// to 9600 for a rate outside its table), sets it through termios2 and reads it back
// again; false, with `error`, when the driver refuses it or runs another rate.
bool SetLineRate(int fd, int rate, std::string& error);
