/*
 * Picks the window's language from the argument, the setting and the system locale, in that order,
 * and installs a translator when it is not the source language. Install has to run before the
 * controls get their texts, since tr() looks a text up at the moment it is called.
 */
#include "shell/language.h"

#include <QCoreApplication>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace language {

namespace {

bool Named(const QString& text, Language& out) {
    // " ZH_CN" becomes "zh_cn" and matches; "zhx" matches neither language. On false, out keeps
    // its value.
    const QString t = text.trimmed().toLower();
    if (t == u"zh"_s || t.startsWith(u"zh_"_s) || t.startsWith(u"zh-"_s)) {
        out = Language::Chinese;
        return true;
    }
    if (t == u"en"_s || t.startsWith(u"en_"_s) || t.startsWith(u"en-"_s)) {
        out = Language::English;
        return true;
    }
    return false;
}

} // namespace

Language Choose(const QStringList& arguments, const QString& setting, const QLocale& system,
                QString& error) {
    Language chosen = Language::Chinese;
    for (int i = 1; i < arguments.size(); ++i) {
        QString value;
        if (arguments[i] == u"--lang"_s && i + 1 < arguments.size())
            value = arguments[i + 1];
        else if (arguments[i].startsWith(u"--lang="_s))
            value = arguments[i].mid(7);
        else if (arguments[i] == u"--lang"_s)
            value = u"?"_s;
        else
            continue;
        // The first --lang settles it, good or bad. One without a value arrives here as "?", which
        // names no language and so ends in the error.
        if (Named(value, chosen))
            return chosen;
        error = u"--lang takes zh or en"_s;
        return Language::Chinese;
    }
    // Unlike a bad --lang, an unknown name here, such as "fr", is passed over without an error and
    // the system decides.
    if (Named(setting, chosen))
        return chosen;
    if (system.language() == QLocale::C)
        return Language::Chinese;
    const QStringList ui = system.uiLanguages();
    if (ui.isEmpty())
        return Language::Chinese;
    // Only the first UI language counts: "zh-Hans-CN" gives Chinese, "de-DE" gives English.
    return Named(ui.first(), chosen) ? chosen : Language::English;
}

bool Install(QCoreApplication& app, Language language) {
    if (language == Language::Chinese)
        return true;
    // The application is the parent and deletes it; installTranslator takes no ownership.
    auto* translator = new QTranslator(&app);
    if (!translator->load(u":/i18n/tm60tool_en.qm"_s)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace language
