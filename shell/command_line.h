// tm60tool's own command line: --help and --version, answered before any window, and the
// options it knows once Qt has taken its own (-platform, -style ...).
#pragma once

#include <QString>
#include <QStringList>

namespace command_line {

enum class Request { Run, Help, Version };

// Help or Version when the arguments ask for it, Run otherwise.
Request Read(const QStringList& arguments);

QString HelpText();
QString VersionText();

// The first argument that is neither --lang with its value nor a Qt option Qt has left;
// empty when there is none.
QString Unknown(const QStringList& arguments);

} // namespace command_line
