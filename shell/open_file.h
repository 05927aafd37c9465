// ModOpenFile: hands a file or web address to the desktop's default handler.
#pragma once

#include <QString>

namespace ModOpenFile {

// Show command for a window shown without taking the focus; the desktop decides how the
// handler's window appears, so it is passed on for callers' sake only.
constexpr int kShowNoActivate = 4;

// Opens `file` (a path or an absolute web address) with its default handler. The result
// is not reported: a desktop without a handler simply does nothing.
void ShellOpen(const QString& file, const QString& directory, int showCommand);

} // namespace ModOpenFile
