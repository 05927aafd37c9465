// The tm60tool executable: --help and --version without a display, the language, the
// real serial layer and clock, then the start sequence.
#include "serial/system_serial_library.h"
#include "serial/tick_source.h"
#include "shell/command_line.h"
#include "shell/graphical_session.h"
#include "shell/language.h"
#include "shell/module1.h"
#include "shell/settings_store.h"

#include <cstdio>
#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    switch (command_line::Read(given)) {
    case command_line::Request::Help:
        std::fputs(qPrintable(command_line::HelpText()), stdout);
        return 0;
    case command_line::Request::Version:
        std::fputs(qPrintable(command_line::VersionText()), stdout);
        return 0;
    case command_line::Request::Run:
        break;
    }
#ifdef _WIN32
    // Held while the tool runs: the installer and the uninstaller (packaging/windows) look
    // for it and ask for the tool to be closed before they replace or remove its files.
    [[maybe_unused]] const HANDLE running = ::CreateMutexW(nullptr, FALSE, L"tm60tool-running");
#endif
    const std::unique_ptr<QApplication> app = StartGraphicalSession(argc, argv);
    const QString unknown = command_line::Unknown(QCoreApplication::arguments());
    if (!unknown.isEmpty()) {
        std::fprintf(stderr, "tm60tool: unknown argument %s (try --help)\n", qPrintable(unknown));
        return 2;
    }
    QString error;
    const language::Language lang =
        language::Choose(QCoreApplication::arguments(),
                         settings::ReadText(QStringLiteral("Language")), QLocale::system(), error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "tm60tool: %s\n", qPrintable(error));
        return 2;
    }
    language::Install(*app, lang);
    SystemSerialLibrary library;
    SteadyTickSource clock;
    Module1::Program program(library, clock);
    program.Main();
    return app->exec();
}
