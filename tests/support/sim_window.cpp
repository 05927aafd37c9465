#include "sim_window.h"

#include "serial_port.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

SimWindow::SimWindow(std::vector<std::string> simArgs, int comNumber, TickSource* clock)
    : sim(std::move(simArgs), comNumber), window(lib, clock ? *clock : steadyClock) {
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
