// A main window on the scripted serial library, with messages recorded and settings in
// a temporary folder (never the user's own).
#pragma once

#include "shell/main_window.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_serial_library.h"
#include "tests/support/qt_print.h"
#include "tests/support/temporary_settings.h"

#include <QCoreApplication>
#include <QSettings>
#include <gtest/gtest.h>
#include <memory>

struct ShownMessage {
    QString text;
    QMessageBox::Icon icon;
    QString title;
    bool windowVisible;
};

class WindowFixture : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(settings.valid()); }
    // The window's message sink writes to messages, a member declared after window and so
    // destroyed before it; the reset ends the window while messages still exists.
    void TearDown() override { window.reset(); }

    void StoreSetting(const QString& key, const QString& value) {
        Store().setValue("Config/" + key, value);
    }
    QString StoredSetting(const QString& key) { return Store().value("Config/" + key).toString(); }

    frmMain& Load() {
        window = std::make_unique<frmMain>(lib, clock);
        // The sink is set before Show, so messages raised while showing are recorded too, with the
        // visibility of that moment.
        window->setMessageSink([this](const QString& t, QMessageBox::Icon i, const QString& title) {
            messages.push_back({t, i, title, window->isVisible()});
        });
        window->Show();
        return *window;
    }

    FakeSerialLibrary lib;
    FakeClock clock;
    TemporarySettings settings;
    std::unique_ptr<frmMain> window;
    std::vector<ShownMessage> messages;

private:
    QSettings& Store() {
        // Each call replaces the QSettings object, and the old one writes its pending changes as
        // it is destroyed. A reference from an earlier call is then dangling.
        store_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QCoreApplication::applicationName());
        return *store_;
    }
    std::unique_ptr<QSettings> store_;
};
