// The window's language: Chinese, its source language, or English from the embedded
// translation.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class QCoreApplication;

namespace language {

enum class Language { Chinese, English };

// "--lang zh|en" among the arguments wins, then the Language key of the settings group
// Config, then the system: Chinese where its first UI language is Chinese and in the C
// or POSIX locale, English elsewhere. None, with `error`, for a bad --lang.
Language Choose(const QStringList& arguments, const QString& setting, const QLocale& system,
                QString& error);

// Loads the translation for the language into the application; Chinese needs none.
bool Install(QCoreApplication& app, Language language);

} // namespace language
