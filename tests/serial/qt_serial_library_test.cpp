// The Qt SerialPort library's port table.
#include "serial/qt_serial_library.h"
#include "tests/support/pty_pair.h"

#include <gtest/gtest.h>

namespace {

TEST(QtSerialLibraryTable, ComesFromTheEnvironment) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    qputenv("TM60_PORTS", QByteArray(",,") + QByteArray::fromStdString(pty.slavePath()));
    QtSerialLibrary lib;
    qunsetenv("TM60_PORTS");
    EXPECT_TRUE(lib.DevicePath(1).isEmpty());
    EXPECT_EQ(lib.DevicePath(3).toStdString(), pty.slavePath());
    EXPECT_TRUE(lib.DevicePath(4).isEmpty());
    EXPECT_EQ(lib.sio_open(1), sio::SIO_BADPORT);
    EXPECT_EQ(lib.sio_open(3), 0);
}

} // namespace
