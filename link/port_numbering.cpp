// COMn as the window numbers it: the shared port table, TM60_PORTS included.
#include "link/port_name.h"
#include "serial/ports/port_table.h"

namespace cli {

PortNumbering SystemPortNumbering() {
    PortNumbering n;
    n.device = [](int number) { return PortTable::FromEnvironment().DevicePath(number); };
    n.all = [] {
        std::vector<std::pair<std::string, std::string>> entries;
        const PortTable table = PortTable::FromEnvironment();
        for (int k = 1; k <= table.size(); ++k) {
            const std::string path = table.DevicePath(k);
            if (!path.empty())
                entries.emplace_back("COM" + std::to_string(k), path);
        }
        return entries;
    };
    return n;
}

} // namespace cli
