// The real window on the real serial layer, with tm60-sim on the port table and the
// window's messages recorded: what end-to-end tests, the soak and the measurements run.
#pragma once

#include "serial/qt_serial_library.h"
#include "serial/tick_source.h"
#include "shell/main_window.h"
#include "tests/support/sim_process.h"
#include "tests/support/temporary_settings.h"

#include <QString>
#include <string>
#include <utility>
#include <vector>

class SimWindow {
public:
    // The simulator's link becomes COM `comNumber`; `stored` goes into the settings group
    // Config; the window loads, probing every port. `clock` defaults to the steady clock.
    SimWindow(std::vector<std::string> simArgs, int comNumber, TickSource* clock = nullptr,
              const std::vector<std::pair<QString, QString>>& stored = {});

    // Chooses `baud`, station address 1, and presses 打开; true when the port is open.
    bool Open(const QString& baud = QStringLiteral("9600"));

    TemporarySettings settings;
    SimProcess sim;
    SteadyTickSource steadyClock;
    // Built after the simulator, which sets the port table it reads.
    QtSerialLibrary lib;
    frmMain window;
    std::vector<QString> messages;
};
