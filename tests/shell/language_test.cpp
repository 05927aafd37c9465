// The window's language: chosen from --lang, the Language setting and the system, and
// English texts that fit their controls at the described fonts.
#include "shell/language.h"
#include "shell/splash_screen.h"
#include "shell/ui_helpers.h"
#include "tests/support/window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTranslator>
#include <algorithm>
#include <map>

namespace {

using language::Language;

// Checks how a language is picked from arguments, setting and locale, and then builds the window
// and the splash in that language to compare texts and measure them. The choice is tested as a
// plain function over a table, without a window. The window tests install the chosen language
// first, since the captions are taken while the window is built, and remove the translators at the
// end because they belong to the application, which all tests share. The width tests are skipped
// where none of the wanted fonts is installed.
struct ChoiceRow {
    const char* name;
    QStringList arguments;
    const char* setting;
    const char* locale;
    Language expected;
};

class Choice : public testing::TestWithParam<ChoiceRow> {};

// The error text must stay empty for every row, also for the unknown setting "fr": a bad setting
// is passed over, whereas a bad argument is reported.
TEST_P(Choice, FromArgumentsSettingAndSystem) {
    const ChoiceRow& r = GetParam();
    QString error;
    EXPECT_EQ(language::Choose(r.arguments, QString::fromLatin1(r.setting),
                               QLocale(QString::fromLatin1(r.locale)), error),
              r.expected);
    EXPECT_TRUE(error.isEmpty());
}

// The rows fix the precedence: --lang beats the setting, and the setting beats the system. Both
// zh_CN and zh_TW give Chinese, so the language counts and not the country. Other systems get
// English, except the C locale, which stays Chinese.
const ChoiceRow kChoices[] = {
    {"EnglishSystem", {"tm60tool"}, "", "en_US", Language::English},
    {"GermanSystem", {"tm60tool"}, "", "de_DE", Language::English},
    {"ChineseSystem", {"tm60tool"}, "", "zh_CN", Language::Chinese},
    {"TaiwanSystem", {"tm60tool"}, "", "zh_TW", Language::Chinese},
    {"CLocale", {"tm60tool"}, "", "C", Language::Chinese},
    {"SettingOverSystem", {"tm60tool"}, "en", "zh_CN", Language::English},
    {"SettingZh", {"tm60tool"}, "zh", "en_US", Language::Chinese},
    {"ArgumentOverSetting", {"tm60tool", "--lang", "zh"}, "en", "en_US", Language::Chinese},
    {"ArgumentEquals", {"tm60tool", "--lang=en"}, "zh", "C", Language::English},
    {"UnknownSettingIgnored", {"tm60tool"}, "fr", "C", Language::Chinese},
};

INSTANTIATE_TEST_SUITE_P(Language, Choice, testing::ValuesIn(kChoices),
                         [](const testing::TestParamInfo<ChoiceRow>& info) {
                             return std::string(info.param.name);
                         });

TEST(LanguageChoice, BadArgumentIsAnError) {
    QString error;
    language::Choose({"tm60tool", "--lang", "fr"}, QString(), QLocale::c(), error);
    EXPECT_FALSE(error.isEmpty());
    // Emptied so that the second check can't pass on the first call's text. That call has --lang
    // as its last argument, with no value after it.
    error.clear();
    language::Choose({"tm60tool", "--lang"}, QString(), QLocale::c(), error);
    EXPECT_FALSE(error.isEmpty());
}

// Widths mean something only in the window's own font; the offscreen platform of Windows
// has no fonts at all.
bool WindowFontInstalled() {
    const QStringList families = QFontDatabase::families();
    // SongFont names several families in order of preference, and one installed family is enough.
    const QStringList wanted = ui::SongFont(10.5).families();
    return std::any_of(wanted.begin(), wanted.end(),
                       [&](const QString& f) { return families.contains(f); });
}

// The window built after the language is installed; the translation removed afterwards.
class Translated : public WindowFixture {
protected:
    void TearDown() override {
        // The window goes first, because removing a translator sends a LanguageChange event that a
        // living window would receive.
        window.reset();
        // Finds the translators as children of the application. findChildren returns its own list,
        // so deleting them in the loop doesn't disturb it.
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    // Gives neither --lang nor a setting, so the locale alone decides. Install has to come before
    // Load.
    frmMain& LoadIn(const char* locale) {
        QString error;
        const Language l =
            language::Choose({"tm60tool"}, QString(), QLocale(QString::fromLatin1(locale)), error);
        EXPECT_TRUE(language::Install(*QCoreApplication::instance(), l));
        return Load();
    }
};

TEST_F(Translated, EnglishSystemGetsTheEnglishWindow) {
    frmMain& w = LoadIn("en_US");
    EXPECT_EQ(w.ui().Command8->text(), "Read CH1");
    EXPECT_EQ(w.ui().Frame3->title(), QString::fromUtf8("Temperature °C"));
    EXPECT_EQ(w.ui().cmdOpenPort->text(), "Open");
    EXPECT_EQ(w.ui().bt->itemText(0), "N/A");
    EXPECT_TRUE(w.windowTitle().startsWith("TM60 Transmitter Configuration Tool HTTP://"));
    EXPECT_TRUE(
        w.ui().txtMonitor->toPlainText().startsWith("This software does not support 43000"));
    // The port is closed, so the click raises a box; this covers a text made at run time as well
    // as the captions.
    w.ui().Command8->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Serial port not open!");
}

TEST_F(Translated, ChineseAndCSystemsKeepTheChineseWindow) {
    for (const char* locale : {"zh_CN", "C"}) {
        SCOPED_TRACE(locale);
        frmMain& w = LoadIn(locale);
        EXPECT_EQ(w.ui().Command8->text(), QString::fromUtf8("读取CH1"));
        EXPECT_TRUE(w.ui().txtMonitor->toPlainText().startsWith(QString::fromUtf8("本软件不支持")));
        messages.clear();
        w.ui().Command8->click();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QString::fromUtf8("串口未打开!"));
        // Destroys this window before the next locale is installed and loaded.
        window.reset();
    }
}

// No English caption is wider than its control at the control's font.
TEST_F(Translated, EnglishCaptionsFitTheirControls) {
    if (!WindowFontInstalled())
        GTEST_SKIP() << "none of the window's fonts is installed here";
    // List entries that are names stay as they are in both languages.
    std::map<std::pair<QString, int>, QString> chinese;
    {
        // The Chinese list entries are collected first, before this test installs English. They
        // are keyed by the list's object name and the position.
        frmMain& zh = LoadIn("C");
        for (QComboBox* c : zh.findChildren<QComboBox*>())
            for (int i = 0; i < c->count(); ++i)
                chinese[{c->objectName(), i}] = c->itemText(i);
        window.reset();
    }
    frmMain& w = LoadIn("en_US");
    auto width = [](const QWidget* c, const QString& text) {
        return QFontMetrics(c->font()).horizontalAdvance(text);
    };
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        // isHidden asks whether the button itself was hidden, so it also works while the window is
        // not on screen, where isVisible would be false for every button.
        if (b->isHidden())
            continue;
        // A caption may take two lines where the button is tall enough for both.
        const QStringList lines = b->text().split(u'\n');
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, width(b, line));
        // Eight pixels beyond the widest line must remain. A caption of two lines must also fit in
        // height: two line spacings plus 4.
        EXPECT_LE(widest + 8, b->width()) << b->objectName().toStdString();
        if (lines.size() > 1) {
            EXPECT_LE(lines.size() * QFontMetrics(b->font()).lineSpacing() + 4, b->height())
                << b->objectName().toStdString();
        }
    }
    for (QLabel* l : w.findChildren<QLabel*>())
        EXPECT_LE(width(l, l->text()), l->width()) << l->objectName().toStdString();
    EXPECT_LE(width(w.ui().temp_High, w.ui().temp_High->text()) + 18, w.ui().temp_High->width());
    for (QComboBox* c : w.findChildren<QComboBox*>()) {
        for (int i = 0; i < c->count(); ++i) {
            // An entry equal in both languages is a name and is not measured. A position that the
            // Chinese list lacks yields an empty string from the map and so is measured.
            if (c->itemText(i) == chinese[{c->objectName(), i}])
                continue;
            EXPECT_LE(width(c, c->itemText(i)) + 24, c->width())
                << c->objectName().toStdString() << " " << c->itemText(i).toStdString();
        }
    }
    for (QGroupBox* f : w.findChildren<QGroupBox*>()) {
        // The caption starts 6 pixels in, with 2 pixels of gap either side, and must end
        // before the right border and any control on the top edge.
        int room = f->width() - 2;
        // Only direct children with y = 0 share the edge with the caption. In a frame 200 pixels
        // wide the room is 198; a visible control at x = 120 cuts it to 118, which leaves 108 for
        // the caption's text.
        for (QWidget* c : f->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (c->y() == 0 && !c->isHidden())
                room = std::min(room, c->x() - 2);
        EXPECT_LE(6 + width(f, f->title()) + 4, room) << f->objectName().toStdString();
    }
}

// The splash's line of text and caption fit in English too.
TEST_F(Translated, EnglishSplashFits) {
    if (!WindowFontInstalled())
        GTEST_SKIP() << "none of the window's fonts is installed here";
    // Installed before the splash is constructed, as its texts are set by then. The splash is a
    // local, so it is gone before TearDown removes the translator.
    EXPECT_TRUE(language::Install(*QCoreApplication::instance(), Language::English));
    frmSplash s;
    EXPECT_TRUE(s.Label1->text().startsWith("TM60 Transmitter Configuration Tool "));
    const QFontMetrics label(s.Label1->font());
    EXPECT_LE(label.horizontalAdvance(s.Label1->text()), s.Label1->width());
    EXPECT_LE(6 + QFontMetrics(s.Frame1->font()).horizontalAdvance(s.Frame1->title()) + 4,
              s.Frame1->width() - 2);
}

} // namespace
