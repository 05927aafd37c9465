/*
 * Creates the QApplication under a temporary message handler, which turns a fatal start-up message
 * into one line and an exit. Other messages wait in a vector local to StartGraphicalSession,
 * reached through the pointer held, and are replayed once the previous handler is back.
 */
#include "shell/graphical_session.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Held {
    QtMsgType type;
    // A copy, because the context's category is a bare pointer that need not outlive the handler
    // call.
    QByteArray category;
    QString text;
};

std::vector<Held>* held = nullptr;

// With only DISPLAY=:0 set this gives DISPLAY is ":0"; with both set, the two parts are joined by
// a comma.
QByteArray DisplayNamed() {
    QByteArray named;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            named += (named.isEmpty() ? "" : ", ") + QByteArray(name) + " is \"" + value + "\"";
    }
    return named.isEmpty() ? QByteArray("DISPLAY is not set") : named;
}

// Qt's platform start-up explains a missing display in several lines and then aborts;
// what it says before a successful start is passed on afterwards.
void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr,
                     "tm60tool: needs a graphical session, and no display could be opened (%s)\n",
                     DisplayNamed().constData());
        // _Exit runs no destructors or exit handlers and need not flush streams, so the line is
        // flushed first.
        std::fflush(stderr);
        std::_Exit(1);
    }
    held->push_back({type, QByteArray(context.category), text});
}

} // namespace

std::unique_ptr<QApplication> StartGraphicalSession(int& argc, char** argv) {
    std::vector<Held> messages;
    held = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(Hold);
    auto app = std::make_unique<QApplication>(argc, argv);
    // Restored before the replay: with Hold still installed, qt_message_output would lead back
    // into it.
    qInstallMessageHandler(previous);
    held = nullptr;
    for (const Held& m : messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
    return app;
}
