// Points the per-user settings store at a fresh temporary folder for as long as it
// lives, so tests and measurements never touch the user's own settings.
#pragma once

#include <QSettings>
#include <QTemporaryDir>

class TemporarySettings {
public:
    TemporarySettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    }
    bool valid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};
