// The controls of the main window, their captions, lists, tooltips, places and fonts.
#include "protocol/register_table.h"
#include "serial/ui_timer.h"
#include "shell/caption_frame.h"
#include "shell/choose_list.h"
#include "shell/main_window.h"
#include "shell/ui_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdlib>
#include <vector>

using ui::Place;
using ui::SongFont;

namespace {

constexpr double kFramePt = 10.5;

// A caption in the program's language: the Chinese text is the source text.
QString Tr(const char* text) {
    return QCoreApplication::translate("frmMain", text);
}

// Every control carries its name as object name, so tests and tools can find it.
template <typename W> W* Named(const char* name, W* w) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QGroupBox* Frame(const char* name, QWidget* parent, const char* caption, int x, int y, int w, int h,
                 double pt = kFramePt) {
    auto* f = Named(name, new CaptionFrame(Tr(caption), parent));
    f->setFont(SongFont(pt));
    Place(f, x, y, w, h);
    return f;
}

QPushButton* Button(const char* name, QWidget* parent, const char* caption, int x, int y, int w,
                    int h, double pt = 0) {
    auto* b = Named(name, new QPushButton(Tr(caption), parent));
    if (pt > 0)
        b->setFont(SongFont(pt));
    Place(b, x, y, w, h);
    return b;
}

QLineEdit* TextBox(const char* name, QWidget* parent, const char* text, int x, int y, int w,
                   int h) {
    auto* t = Named(name, new QLineEdit(QString::fromUtf8(text), parent));
    t->setAlignment(Qt::AlignCenter);
    Place(t, x, y, w, h);
    return t;
}

// A list whose entries carry their data: the value, or else the entry's index.
struct Entry {
    const char* text;
    int value;
};

QComboBox* List(const char* name, QWidget* parent, const std::vector<Entry>& entries, int x, int y,
                int w, int h, double pt = 0) {
    auto* c = Named(name, new ChooseList(parent));
    for (const Entry& e : entries)
        c->addItem(Tr(e.text), e.value);
    c->setCurrentIndex(-1);
    if (pt > 0)
        c->setFont(SongFont(pt));
    Place(c, x, y, w, h);
    return c;
}

// Entries whose data is their index: a code table's codes.
std::vector<Entry> Codes(const protocol::CodeTable& table) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < table.size; ++i)
        entries.push_back({table[i], static_cast<int>(i)});
    return entries;
}
std::vector<Entry> Codes(std::initializer_list<const char*> texts) {
    std::vector<Entry> entries;
    for (const char* t : texts)
        entries.push_back({t, static_cast<int>(entries.size())});
    return entries;
}

// Entries whose data is the number they show.
std::vector<Entry> Numbers(std::initializer_list<const char*> texts) {
    std::vector<Entry> entries;
    for (const char* t : texts)
        entries.push_back({t, std::atoi(t)});
    return entries;
}

// The port panel's lists: the PC's line settings.
std::vector<Entry> NoEntries() {
    return {};
}
std::vector<Entry> LineRates() {
    return Numbers({"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "43000",
                    "56000", "57600", "115200"});
}
std::vector<Entry> LineStopBits() {
    return Codes({"1", "2"});
}
std::vector<Entry> LineParities() {
    return Codes({QT_TRANSLATE_NOOP("frmMain", "None"), QT_TRANSLATE_NOOP("frmMain", "Odd"),
                  QT_TRANSLATE_NOOP("frmMain", "Even")});
}

// No text: no tooltip.
void Tip(QWidget* w, const char* text) {
    if (text)
        w->setToolTip(Tr(text));
}

// A label or check box in its font, and its style sheet when it has one.
template <typename W> W* Styled(const char* name, W* w, double pt, bool bold, const char* style) {
    Named(name, w);
    w->setFont(SongFont(pt, bold));
    if (*style)
        w->setStyleSheet(QString::fromLatin1(style));
    return w;
}

// Entries of the module's code tables that are words, for the translation.
[[maybe_unused]] constexpr const char* kCodeTableWords[] = {QT_TRANSLATE_NOOP("frmMain", "不支持")};

} // namespace

void frmMain::BuildControls() {
    setFont(SongFont(14.25));
    ui_.Window = this;

#define NO_TIP nullptr
#define LABEL(name, parent, caption, x, y, w, h, pt, bold, style)                                  \
    ui_.name = Styled(#name, new QLabel(Tr(caption), ui_.parent), pt, bold, style);                \
    ui_.name->setAlignment(Qt::AlignCenter);                                                       \
    Place(ui_.name, x, y, w, h);
#define CHECK(name, parent, caption, x, y, w, h, pt, bold, style)                                  \
    ui_.name = Styled(#name, new QCheckBox(Tr(caption), ui_.parent), pt, bold, style);             \
    Place(ui_.name, x, y, w, h);
#define FRAME(name, parent, caption, x, y, w, h, pt, tip)                                          \
    ui_.name = Frame(#name, ui_.parent, caption, x, y, w, h, pt);                                  \
    Tip(ui_.name, tip);
#define LIST(name, parent, entries, x, y, w, h, pt, tip)                                           \
    ui_.name = List(#name, ui_.parent, entries, x, y, w, h, pt);                                   \
    Tip(ui_.name, tip);
#define VALUE_LIST(name, parent, entries, x, y, w, h, pt, tip, row)                                \
    LIST(name, parent, entries, x, y, w, h, pt, tip)
#define BOX(name, parent, text, x, y, w, h, tip)                                                   \
    ui_.name = TextBox(#name, ui_.parent, text, x, y, w, h);                                       \
    Tip(ui_.name, tip);
#define VALUE_BOX(name, parent, text, x, y, w, h, tip, row, clear)                                 \
    BOX(name, parent, text, x, y, w, h, tip)
#define BUTTON(name, parent, caption, x, y, w, h, pt, tip)                                         \
    ui_.name = Button(#name, ui_.parent, caption, x, y, w, h, pt);                                 \
    Tip(ui_.name, tip);
#define READ(name, parent, caption, x, y, w, h, pt, read, marks)                                   \
    BUTTON(name, parent, caption, x, y, w, h, pt, NO_TIP)
#define SET(name, parent, caption, x, y, w, h, pt, tip, write)                                     \
    BUTTON(name, parent, caption, x, y, w, h, pt, tip)
#include "shell/main_window_controls.h"
#undef NO_TIP

    ui_.Command1->setVisible(false);

    // Traffic monitor; the clear button overlaps its top edge and stays in front.
    ui_.txtMonitor = Named("txtMonitor", new QPlainTextEdit(this));
    ui_.txtMonitor->setFont(SongFont(9));
    ui_.txtMonitor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui_.txtMonitor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The notice's lines end in CR LF; the widget keeps each line end as "\n".
    ui_.txtMonitor->setPlainText(
        Tr(QT_TRANSLATE_NOOP("frmMain", "本软件不支持43000波特率")) + u'\n' +
        Tr(QT_TRANSLATE_NOOP("frmMain", "传感器B值可随便设置,正负温测量，")) + u'\n' +
        Tr(QT_TRANSLATE_NOOP("frmMain", "温度精确到一位小数点")) + u'\n');
    Place(ui_.txtMonitor, 240, 7920, 9435, 1605);
    ui_.Command23 =
        Button("Command23", this, QT_TRANSLATE_NOOP("frmMain", "CLR"), 8520, 7800, 825, 330);
    ui_.Command23->raise();

    ui_.Timer1 = Named("Timer1", new UiTimer(this, false, 300));
    ui_.timerPCComm = Named("timerPCComm", new UiTimer(this, true, 0));
}
