/*
 * Reads and writes values of one section through a short-lived QSettings object per call. The
 * readers build on each other: ReadPosition parses what ReadText returns, which flattens
 * ReadStored's missing key to an empty text.
 */
#include "shell/settings_store.h"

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

std::optional<QString> ReadStored(const QString& key) {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, ApplicationName());
    const QVariant v = s.value(kSection + QLatin1Char('/') + key);
    if (!v.isValid())
        return std::nullopt;
    // An INI-style store parses an unquoted 1,2 as a list of two texts; joining them gives "1,2"
    // again.
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(',')).trimmed();
    return v.toString().trimmed();
}

QString ReadText(const QString& key) {
    return ReadStored(key).value_or(QString());
}

int ReadPosition(const QString& key, int fallback) {
    bool ok = false;
    const int value = ReadText(key).toInt(&ok);
    // Empty text fails toInt, so a missing key gives the fallback, as "-1" does; "0" is kept.
    return ok && value >= 0 ? value : fallback;
}

void SavePosition(const QString& key, int position) {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, ApplicationName());
    s.setValue(kSection + QLatin1Char('/') + key, QString::number(position));
    s.sync();
}

} // namespace settings
