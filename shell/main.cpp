// The tm60tool executable: the language, the real serial layer and clock, then the start
// sequence.
#include "language.h"
#include "module1.h"
#include "settings_store.h"
#include "system_serial_library.h"
#include "tick_source.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString error;
    const language::Language lang =
        language::Choose(QCoreApplication::arguments(),
                         settings::ReadText(QStringLiteral("Language")), QLocale::system(), error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "tm60tool: %s\n", qPrintable(error));
        return 2;
    }
    language::Install(app, lang);
    SystemSerialLibrary library;
    SteadyTickSource clock;
    Module1::Program program(library, clock);
    program.Main();
    return app.exec();
}
