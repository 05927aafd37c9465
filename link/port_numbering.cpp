// COMn as the window numbers it: the shared port table, TM60_PORTS included.
#include "serial/ports/port_table.h"
#include "cli/port_name.h"

namespace cli {

std::string PortTableEntry(int n) {
    return PortTable::FromEnvironment().DevicePath(n);
}

std::vector<std::pair<std::string, std::string>> PortTableEntries() {
    std::vector<std::pair<std::string, std::string>> entries;
    const PortTable table = PortTable::FromEnvironment();
    for (int n = 1; n <= table.size(); ++n) {
        const std::string path = table.DevicePath(n);
        if (!path.empty())
            entries.emplace_back("COM" + std::to_string(n), path);
    }
    return entries;
}

} // namespace cli
