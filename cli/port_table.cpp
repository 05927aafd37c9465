// COMn as the window numbers it: the window's port table, TM60_PORTS included.
#include "port_name.h"
#include "qt_serial_library.h"

namespace cli {

std::string PortTableEntry(int n) {
    return QtSerialLibrary().DevicePath(n).toStdString();
}

} // namespace cli
