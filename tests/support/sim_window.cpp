/*
 * Brings up the simulator and the window, then opens the port through the window's own controls,
 * as a user would. Stored values are written once the temporary settings member has redirected the
 * store, and before the window is shown.
 */
#include "tests/support/sim_window.h"

#include "serial/serial_port.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

SimWindow::SimWindow(std::vector<std::string> simArgs, int comNumber, TickSource* clock,
                     const std::vector<std::pair<QString, QString>>& stored)
    : sim(std::move(simArgs), comNumber), window(lib, clock ? *clock : steadyClock) {
    if (!stored.empty()) {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope,
                        QCoreApplication::applicationName());
        for (const auto& [key, value] : stored)
            store.setValue(QStringLiteral("Config/") + key, value);
    }
    // Set before Show, so messages raised while the window comes up are recorded too.
    window.setMessageSink(
        [this](const QString& t, QMessageBox::Icon, const QString&) { messages.push_back(t); });
    window.Show();
}

bool SimWindow::Open(const QString& baud) {
    window.ui().Combt->setCurrentText(baud);
    window.ui().Slaveaddr->setText(QStringLiteral("1"));
    window.ui().cmdOpenPort->click();
    return window.comm()->PortOpen();
}
