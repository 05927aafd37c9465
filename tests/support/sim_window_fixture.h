// The real window on the real serial layer, with tm60-sim behind COM1 and messages
// recorded.
#pragma once

#include "line_client.h"
#include "main_window.h"
#include "qt_print.h"
#include "qt_serial_library.h"
#include "sim_process.h"
#include "tick_source.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class WindowWithSim : public testing::Test {
protected:
    void Start(std::vector<std::string> simArgs = {}) {
        ASSERT_TRUE(settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        sim = std::make_unique<SimProcess>(std::move(simArgs), 1);
        ASSERT_TRUE(sim->running());
        lib = std::make_unique<QtSerialLibrary>();
        window = std::make_unique<frmMain>(*lib, *clock);
        window->setMessageSink(
            [this](const QString& t, QMessageBox::Icon, const QString&) { messages.push_back(t); });
        window->Show();
        ASSERT_EQ(window->ComboPort->currentText(), "COM1");
        window->Combt->setCurrentText("9600");
        window->Slaveaddr->setText("1");
        window->cmdOpenPort->click();
        ASSERT_TRUE(window->comm()->PortOpen());
    }
    void TearDown() override {
        window.reset();
        lib.reset();
        sim.reset();
    }
    // Clicks and waits until the reply to that click is logged.
    bool ClickAndWaitReply(QPushButton* button) {
        const QString received = QString::fromUtf8("接收");
        const int before = window->MonitorText().count(received);
        button->click();
        return WaitUntil([&] { return window->MonitorText().count(received) > before; }, 10000);
    }
    bool WaitText(QLineEdit* box, const QString& text, int ms = 10000) {
        return WaitUntil([&] { return box->text() == text; }, ms);
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<SimProcess> sim;
    SteadyTickSource steadyClock;
    TickSource* clock = &steadyClock;
    std::unique_ptr<QtSerialLibrary> lib;
    std::unique_ptr<frmMain> window;
    std::vector<QString> messages;
};
