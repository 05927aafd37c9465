// A value of an INI file as Qt's QSettings reads it: the window writes its settings this
// way, and tm60ctl has no Qt.
#pragma once

#include <optional>
#include <string>

namespace settings {

// The value of `key` in section `group` of the INI text; none when it is not there.
// Comment lines (; or #), a comment after an unquoted ';', quotes, backslash escapes,
// continued lines, %-escaped names, repeated sections and keys (the last one wins) and
// a UTF-8 byte order mark are read as QSettings reads them. A list (unquoted commas)
// comes back joined by commas.
std::optional<std::string> IniValue(const std::string& text, const std::string& group,
                                    const std::string& key);

} // namespace settings
