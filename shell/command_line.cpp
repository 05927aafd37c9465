/*
 * Works on plain argument lists and needs no application object, so help and version can be
 * answered before a display is opened. Read takes the raw arguments; Unknown is for the list that
 * remains after QApplication has removed its own options. Both start at index 1, past the program
 * name.
 */
#include "shell/command_line.h"

using namespace Qt::Literals::StringLiterals;

namespace command_line {

// The first match from the left decides, so "--version --help" gives Version. The value of --lang
// is not skipped here: "--lang --help" gives Help.
Request Read(const QStringList& arguments) {
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--help"_s || arguments[i] == u"-h"_s)
            return Request::Help;
        if (arguments[i] == u"--version"_s)
            return Request::Version;
    }
    return Request::Run;
}

QString HelpText() {
    return u"Usage: tm60tool [--lang zh|en]\n"
           "The window of the TM60 Transmitter Configuration Tool: configure and test TM60\n"
           "temperature-transmitter modules on an RS-485 line (Modbus RTU).\n"
           "\n"
           "Options:\n"
           "  --lang zh|en   the window's language for this run: Simplified Chinese or English\n"
           "  --help         print this help and exit\n"
           "  --version      print the version and exit\n"
           "\n"
           "Environment:\n"
           "  TM60_PORTS        comma-separated device paths; entry k is COMk, an empty entry\n"
           "                    leaves that number free\n"
           "  QT_LOGGING_RULES  \"tm60.*=true\" logs the ports, the replies and the auto search\n"
           "                    to stderr\n"
           "\n"
           "The window needs a graphical session. A port missing from the list is often one\n"
           "this user may not open: join the group dialout (sudo usermod -aG dialout \"$USER\")\n"
           "and log in again. tm60ctl does the same from the command line; see tm60tool(1).\n"_s;
}

QString VersionText() {
    return u"tm60tool " TM60_VERSION "\n"_s;
}

QString Unknown(const QStringList& arguments) {
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--lang"_s) {
            // Steps over the value, so "--lang en x" returns "x". A trailing --lang ends the loop
            // and returns empty; language::Choose reports the missing value.
            ++i;
            continue;
        }
        if (!arguments[i].startsWith(u"--lang="_s))
            return arguments[i];
    }
    return QString();
}

} // namespace command_line
