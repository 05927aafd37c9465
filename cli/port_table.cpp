// COMn as the window numbers it: the window's port table, TM60_PORTS included.
#include "port_name.h"
#include "qt_serial_library.h"

namespace cli {

std::string PortTableEntry(int n) {
    return QtSerialLibrary().DevicePath(n).toStdString();
}

std::vector<std::pair<std::string, std::string>> PortTableEntries() {
    std::vector<std::pair<std::string, std::string>> entries;
    const QStringList names = QtSerialLibrary::DefaultPortTable();
    const QtSerialLibrary table(names);
    for (int n = 1; n <= names.size(); ++n) {
        const std::string path = table.DevicePath(n).toStdString();
        if (!path.empty())
            entries.emplace_back("COM" + std::to_string(n), path);
    }
    return entries;
}

} // namespace cli
