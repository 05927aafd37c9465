#include "shell/open_file.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace ModOpenFile {

void ShellOpen(const QString& file, const QString& directory, int showCommand) {
    (void)showCommand;
    // A relative path is taken from the working directory when one is given. The text
    // only ever becomes a URL, never a command line.
    const QString base = directory.isEmpty() ? QDir::currentPath() : directory;
    const QUrl url = QUrl::fromUserInput(file, base, QUrl::AssumeLocalFile);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

} // namespace ModOpenFile
