// The real window on the real serial layer, with tm60-sim on the port table, for the
// end-to-end measurements.
#pragma once

#include "line_client.h"
#include "main_window.h"
#include "qt_serial_library.h"
#include "sim_process.h"
#include "tick_source.h"

#include <QComboBox>
#include <QEventLoop>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

class BenchWindow {
public:
    // The simulator gets COM `comNumber`; the window loads (probing every port).
    BenchWindow(std::vector<std::string> simArgs, int comNumber) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        sim = std::make_unique<SimProcess>(std::move(simArgs), comNumber);
        lib = std::make_unique<QtSerialLibrary>();
        window = std::make_unique<frmMain>(*lib, clock);
        window->setMessageSink([this](const QString&, QMessageBox::Icon, const QString&) {
            ++messages;
        });
        window->Show();
    }
    bool Open(const char* baud = "9600") {
        window->Combt->setCurrentText(baud);
        window->Slaveaddr->setText("1");
        window->cmdOpenPort->click();
        return window->comm()->PortOpen();
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<SimProcess> sim;
    SteadyTickSource clock;
    std::unique_ptr<QtSerialLibrary> lib;
    std::unique_ptr<frmMain> window;
    int messages = 0;
};

// Runs the event loop for ms, doing nothing of its own.
inline void Idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
