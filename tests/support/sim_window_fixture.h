// Tests of the real window on the real serial layer, with tm60-sim behind COM1.
#pragma once

#include "tests/support/line_client.h"
#include "tests/support/qt_print.h"
#include "tests/support/sim_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class WindowWithSim : public testing::Test {
protected:
    // Starts the simulator and the window, and opens COM1 at 9600.
    void Start(std::vector<std::string> simArgs = {}) {
        rig = std::make_unique<SimWindow>(std::move(simArgs), 1, clock, storedSettings);
        ASSERT_TRUE(rig->settings.valid());
        ASSERT_TRUE(rig->sim.running());
        window = &rig->window;
        sim = &rig->sim;
        ASSERT_EQ(window->ui().ComboPort->currentText(), "COM1");
        ASSERT_TRUE(rig->Open());
    }
    void TearDown() override { rig.reset(); }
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

    // The clock the window gets; a test may set its own before Start.
    TickSource* clock = nullptr;
    // What the settings group Config holds when the window loads; set before Start.
    std::vector<std::pair<QString, QString>> storedSettings;
    std::unique_ptr<SimWindow> rig;
    frmMain* window = nullptr;
    SimProcess* sim = nullptr;
};
