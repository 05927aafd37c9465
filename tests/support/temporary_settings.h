// Points the per-user settings store at a fresh temporary folder for as long as it
// lives, so tests and measurements never touch the user's own settings. On Windows the
// store is the registry, under the test program's own name: emptied before and after.
#pragma once

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

class TemporarySettings {
public:
    TemporarySettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
        ClearRegistry();
    }
    ~TemporarySettings() { ClearRegistry(); }
    TemporarySettings(const TemporarySettings&) = delete;
    TemporarySettings& operator=(const TemporarySettings&) = delete;
    bool valid() const { return dir_.isValid(); }

private:
    static void ClearRegistry() {
#ifdef Q_OS_WIN
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (!name.startsWith(QLatin1String("tm60tool")))
            QSettings(QSettings::NativeFormat, QSettings::UserScope, name).clear();
#endif
    }
    QTemporaryDir dir_;
};
