// The per-user settings store: text values under the executable's base name, section
// "Config".
#pragma once

#include <QString>
#include <optional>

namespace settings {

// Application name of the store: the running executable's file name without extension.
QString ApplicationName();

// A stored list position; a missing, non-numeric or negative value gives `fallback`.
int ReadPosition(const QString& key, int fallback = 0);
void SavePosition(const QString& key, int position);
// A stored text; empty when missing.
QString ReadText(const QString& key);
// A stored text, blanks around it removed; none when the key is missing. A value the
// file holds as a list (it has commas) comes back as written.
std::optional<QString> ReadStored(const QString& key);

} // namespace settings
