// The reader of the window's settings against Qt's own QSettings: what QSettings writes
// it reads back unchanged, and from any settings file it reads what QSettings reads.
#include "settings/ini_text.h"
#include "settings/window_settings.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Binary mode hands the bytes over as they are on disk, line ends included. A file that cannot be
// opened gives an empty string here, not an error.
std::string FileText(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What QSettings reads as text: a list joined by commas, as the reader gives it.
std::optional<std::string> QtText(const QVariant& v) {
    // value() without a default gives an invalid QVariant for a key that is not there. That stays
    // apart from an empty text, which is valid and becomes "".
    if (!v.isValid())
        return std::nullopt;
    // An unquoted comma makes QSettings return a list, so 0x12,34 arrives as "0x12" and "34" and
    // is joined back to "0x12,34". Without this branch toString() would give an empty string, as
    // it does for a list of several items.
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(',').toStdString();
    return v.toString().toStdString();
}

struct Written {
    // Becomes part of the test's name, so it has to be unique among the rows and made of letters,
    // digits or underscores.
    const char* name;
    // UTF-8 bytes. QSettings gets them through QString::fromUtf8, while IniValue takes them as
    // they are.
    const char* key;
    // A QVariant rather than a string, so that a row can also have QSettings write a number or a
    // list in its own form.
    QVariant value;
};

class WrittenByQSettings : public testing::TestWithParam<Written> {};

TEST_P(WrittenByQSettings, IsReadBackUnchanged) {
    const Written& w = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("tm60tool.conf");
    {
        QSettings window(path, QSettings::IniFormat);
        // The same key in another section holds a different value, so a reader that overlooked the
        // section could answer "elsewhere".
        window.setValue("Other/" + QString::fromUtf8(w.key), "elsewhere");
        window.beginGroup("Config");
        window.setValue("Before", "1");
        window.setValue(QString::fromUtf8(w.key), w.value);
        window.setValue("After", "2");
        window.endGroup();
        // sync() writes the file and brings status() up to date, so it has to come before the
        // check. The closing brace then ends this QSettings before the file is read.
        window.sync();
        ASSERT_EQ(window.status(), QSettings::NoError);
    }
    const std::string text = FileText(path);
    // The expected text comes from QSettings reading its own file, not from w.value: the number
    // 23205 is compared as "23205" and the list as "0x12,34".
    const std::optional<std::string> expected =
        QtText(QSettings(path, QSettings::IniFormat).value("Config/" + QString::fromUtf8(w.key)));
    // Without this check, a key that neither side found would compare equal as two empty optionals
    // and pass.
    ASSERT_TRUE(expected);
    EXPECT_EQ(settings::IniValue(text, "Config", w.key), expected) << text;
    // A second key in the same section shows that the value under test, for instance the one with
    // line breaks, did not disturb the reading of its neighbours.
    EXPECT_EQ(settings::IniValue(text, "Config", "After"), "2") << text;
}

// Most values hold a character with a meaning in the INI format, such as a semicolon, comma,
// quote, backslash, leading @ or line break, so they are stored quoted or escaped. The last three
// rows move the difficulty to the key: QSettings writes "Restart Code" as Restart%20Code and
// "Restart%Code" as Restart%25Code, and IniValue is asked for the plain name.
INSTANTIATE_TEST_SUITE_P(
    Values, WrittenByQSettings,
    testing::Values(Written{"Plain", "RestartCode", QString("0x1234")},
                    Written{"Blanks", "RestartCode", QString("  0x12 34 \t")},
                    Written{"Semicolon", "RestartCode", QString("0x1234 ; not a comment")},
                    Written{"Hash", "RestartCode", QString("#0x1234")},
                    Written{"Comma", "RestartCode", QString("0x12,34")},
                    Written{"Quotes", "RestartCode", QString("say \"0x1234\"")},
                    Written{"Backslashes", "RestartCode", QString("C:\\tm60\\n")},
                    Written{"EqualsSign", "RestartCode", QString("a=b")},
                    Written{"AtSign", "RestartCode", QString("@0x1234")},
                    Written{"LineBreaks", "RestartCode", QString("0x12\n34\r")},
                    Written{"Chinese", "RestartCode", QString::fromUtf8("温度 0x5AA5")},
                    Written{"Empty", "RestartCode", QString("")},
                    Written{"Number", "RestartCode", QVariant(23205)},
                    Written{"AList", "RestartCode", QStringList{"0x12", "34"}},
                    Written{"KeyWithBlanks", "Restart Code", QString("0x1234")},
                    Written{"KeyWithPercent", "Restart%Code", QString("0x1234")},
                    Written{"ChineseKey", "重启码", QString("0x1234")}),
    [](const testing::TestParamInfo<Written>& info) { return std::string(info.param.name); });

// A file as a user may have written it: the reader finds in it what QSettings finds.
struct IniCase {
    const char* name;
    const char* text; // none: no file
};

class SameAsTheWindow : public testing::TestWithParam<IniCase> {};

TEST_P(SameAsTheWindow, ReadsTheSameText) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("tm60tool.conf");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // QSettings opens the path. With a null text nothing is created, and both readers meet a
    // missing file.
    if (GetParam().text)
        std::ofstream(path.toStdString(), std::ios::binary) << GetParam().text;
    const std::optional<std::string> expected =
        QtText(QSettings(path, QSettings::IniFormat).value("Config/RestartCode"));
    // The reader's own search: this folder as the user's, no system-wide one.
    ::setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
    ::setenv("XDG_CONFIG_DIRS", dir.filePath("none").toLocal8Bit().constData(), 1);
    // The reader gets no path and has to find the file through the two variables, so they are set
    // before this call. They are removed before the assertions, because a failing ASSERT leaves
    // the test at once and would let them reach later tests.
    const std::optional<settings::StoredSetting> read = settings::WindowSetting("RestartCode");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_CONFIG_DIRS");
    // Both sides must agree on whether there is a value before the texts are compared; this also
    // makes it valid to dereference expected below.
    ASSERT_EQ(read.has_value(), expected.has_value()) << (expected ? *expected : "(none)");
    if (read) {
        EXPECT_EQ(read->text, *expected);
        EXPECT_EQ(read->place, path.toStdString());
    }
}

// The rows carry no expected result, since QSettings supplies it at run time. In PercentEscapes
// %69 is "i" and %43 is "C", so the names decode to Config and RestartCode. In HexEscape \x34 is
// the character "4", which makes the value 0x124.
INSTANTIATE_TEST_SUITE_P(
    Files, SameAsTheWindow,
    testing::Values(IniCase{"Plain", "[Config]\nRestartCode=0x1234\n"},
                    IniCase{"BlanksAroundTheSign", "[Config]\n  RestartCode = 0x1234 \t\n"},
                    IniCase{"Quoted", "[Config]\nRestartCode=\"0x1234\"\n"},
                    IniCase{"CommentAfter", "[Config]\nRestartCode=0x1234 ; the firmware's\n"},
                    IniCase{"HashIsNoComment", "[Config]\nRestartCode=0x1234 # the firmware's\n"},
                    IniCase{"CommentLines", "[Config]\n;RestartCode=0x1111\n#RestartCode=0x2222\n"},
                    IniCase{"WindowsLineEnds", "\xEF\xBB\xBF[Config]\r\nRestartCode=0x1234\r\n"},
                    IniCase{"OldMacLineEnds", "[Config]\rRestartCode=0x1234\r"},
                    IniCase{"TheLastOneWins", "[Config]\nRestartCode=0x1111\nRestartCode=0x2222\n"},
                    IniCase{"RepeatedSection",
                            "[Config]\nRestartCode=0x1111\n[Other]\nRestartCode=0x3333\n[Config]\n"
                            "RestartCode=0x2222\n"},
                    IniCase{"OtherSectionOnly", "[Other]\nRestartCode=0x3333\n"},
                    IniCase{"NoSection", "RestartCode=0x3333\n"},
                    IniCase{"SectionNameCase", "[config]\nRestartCode=0x3333\n"},
                    IniCase{"KeyCase", "[Config]\nrestartcode=0x3333\n"},
                    IniCase{"BlanksInTheBrackets", "[ Config ]\nRestartCode=0x1234\n"},
                    IniCase{"PercentEscapes", "[Conf%69g]\nRestart%43ode=0x1234\n"},
                    IniCase{"ContinuedLine", "[Config]\nRestartCode=0x12\\\n34\n"},
                    IniCase{"HexEscape", "[Config]\nRestartCode=0x12\\x34\n"},
                    IniCase{"AList", "[Config]\nRestartCode=0x12,34\n"},
                    IniCase{"TypedString", "[Config]\nRestartCode=@String(0x1234)\n"},
                    IniCase{"Invalid", "[Config]\nRestartCode=@Invalid()\n"},
                    IniCase{"Empty", "[Config]\nRestartCode=\n"},
                    IniCase{"NoEqualsSign", "[Config]\nRestartCode\n"},
                    IniCase{"Garbage", "\x01\x02[Config\n==\n]]\nRestartCode=0x1234\n"},
                    IniCase{"NoFile", nullptr}),
    [](const testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

} // namespace
