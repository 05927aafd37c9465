/*
 * Plays a serial line over two linked COM ports, each end with its own Win32 library object. The
 * far port is opened on construction and serves Write and Read; the near one is left for the test
 * to open through library() and port(). Check ok() before using the line.
 */
#include "serial/win32_serial_library.h"
#include "tests/support/test_line.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// The two numbers of TM60_TEST_COM_PAIR, 0 where it is unset or malformed.
std::pair<int, int> PairFromEnvironment() {
    const char* text = std::getenv("TM60_TEST_COM_PAIR");
    if (!text)
        return {0, 0};
    const std::string s(text);
    const auto comma = s.find(',');
    if (comma == std::string::npos)
        return {0, 0};
    // atoi gives 0 for text that is no number, so "7,x" becomes {7, 0} and ok() is false.
    return {std::atoi(s.substr(0, comma).c_str()), std::atoi(s.substr(comma + 1).c_str())};
}

} // namespace

struct TestLine::Impl {
    std::pair<int, int> ports = PairFromEnvironment();
    Win32SerialLibrary lib;
    Win32SerialLibrary farEnd;
    bool farOpen = false;
    Impl() {
        // The checks run in order, so the port is opened only with a number above 0 and set up
        // only once open.
        farOpen = ports.second > 0 && farEnd.sio_open(ports.second) == 0 &&
                  farEnd.sio_ioctl(ports.second, 12, 3) == 0;
    }
};

TestLine::TestLine() : impl_(std::make_unique<Impl>()) {}
TestLine::~TestLine() = default;
bool TestLine::ok() const {
    // Only the near port's number is checked here, not whether it can be opened.
    return impl_->ports.first > 0 && impl_->farOpen;
}
SerialLibrary& TestLine::library() {
    return impl_->lib;
}
int TestLine::port() const {
    return impl_->ports.first;
}
// Wine and the test set up nothing on COM200.
int TestLine::missingPort() const {
    return 200;
}

void TestLine::Write(const std::vector<unsigned char>& bytes) {
    impl_->farEnd.sio_write(impl_->ports.second, reinterpret_cast<const char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
}

std::vector<unsigned char> TestLine::Read(std::size_t count, std::chrono::milliseconds deadline) {
    std::vector<unsigned char> got;
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(deadline.count());
    char buf[256];
    while (got.size() < count && GetTickCount64() < end) {
        // Zero and negative results both count as nothing yet, so a failing port shows as a short
        // result at the deadline.
        const int n = impl_->farEnd.sio_read(impl_->ports.second, buf, sizeof buf);
        if (n > 0)
            got.insert(got.end(), buf, buf + n);
        else
            Sleep(5);
    }
    return got;
}
