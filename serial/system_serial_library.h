// The serial library of the system the program runs on.
#pragma once

#ifdef _WIN32
#include "serial/win32_serial_library.h"
using SystemSerialLibrary = Win32SerialLibrary;
#else
#include "serial/qt_serial_library.h"
using SystemSerialLibrary = QtSerialLibrary;
#endif
