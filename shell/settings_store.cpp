#include "settings_store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace settings {

namespace {
const QString kSection = QStringLiteral("Config");

} // namespace

QString ApplicationName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

int ReadPosition(const QString& key, int fallback) {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, ApplicationName());
    const QString text = s.value(kSection + QLatin1Char('/') + key).toString();
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 ? value : fallback;
}

void SavePosition(const QString& key, int position) {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, ApplicationName());
    s.setValue(kSection + QLatin1Char('/') + key, QString::number(position));
    s.sync();
}

QString ReadText(const QString& key) {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, ApplicationName());
    return s.value(kSection + QLatin1Char('/') + key).toString().trimmed();
}

} // namespace settings
