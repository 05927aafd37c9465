// A real serial line for the serial layer's tests: the system's serial library on one
// COM number, and the far end of the line for the test to play.
// On Linux the line is a pseudo-terminal pair and the library is the Qt SerialPort one;
// on Windows it is a pair of linked COM ports named by TM60_TEST_COM_PAIR ("7,8"), the
// library is the Win32 one and the far end is the second port.
#pragma once

#include "serial/serial_library.h"

#include <chrono>
#include <memory>
#include <vector>

class TestLine {
public:
    TestLine();
    ~TestLine();
    TestLine(const TestLine&) = delete;
    TestLine& operator=(const TestLine&) = delete;

    bool ok() const;
    SerialLibrary& library();
    // The COM number of the line, and one without a device.
    int port() const;
    int missingPort() const;

    // The far end.
    void Write(const std::vector<unsigned char>& bytes);
    std::vector<unsigned char> Read(std::size_t count, std::chrono::milliseconds deadline);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
