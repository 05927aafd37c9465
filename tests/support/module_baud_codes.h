// The TM60 firmware's baud-rate codes, written out by hand and not taken from the tool's
// register table: tests compare what the tool sends with these, so a wrong entry in the
// table shows as a module sent to another rate.
#pragma once

struct ModuleBaud {
    int rate;
    int code; // the baud register's value; 0: the module has no such rate
};

inline constexpr ModuleBaud kModuleBauds[] = {
    {300, 0},   {600, 1},   {1200, 2},  {2400, 3},  {4800, 4},   {9600, 5},
    {19200, 6}, {38400, 7}, {43000, 8}, {56000, 9}, {57600, 10}, {115200, 11},
};

// 43000 baud has a code but the module cannot keep it: tm60ctl refuses it, and the
// window's list turns it into 9600.
inline constexpr int kUnusableRate = 43000;
inline constexpr int kCode9600 = 5;
