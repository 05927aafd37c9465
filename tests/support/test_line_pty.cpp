/*
 * Backs TestLine with a pseudo-terminal pair, so the Qt library opens the slave side while Write
 * and Read work the other end.
 */
#include "serial/qt_serial_library.h"
#include "tests/support/pty_pair.h"
#include "tests/support/test_line.h"

struct TestLine::Impl {
    PtyPair pty;
    // COM3 is the pty; COM1, COM2 and COM4 have no device.
    QtSerialLibrary lib;
    // The member order matters: pty is built before lib, so slavePath() can be read here. COM3 is
    // the third list entry, at index 2.
    Impl() : lib(QStringList{QString(), QString(), QString::fromStdString(pty.slavePath())}) {}
};

TestLine::TestLine() : impl_(std::make_unique<Impl>()) {}
TestLine::~TestLine() = default;
bool TestLine::ok() const {
    return impl_->pty.ok();
}
SerialLibrary& TestLine::library() {
    return impl_->lib;
}
int TestLine::port() const {
    return 3;
}
int TestLine::missingPort() const {
    return 1;
}

void TestLine::Write(const std::vector<unsigned char>& bytes) {
    impl_->pty.Write(bytes);
}

std::vector<unsigned char> TestLine::Read(std::size_t count, std::chrono::milliseconds deadline) {
    return impl_->pty.Read(count, deadline);
}
