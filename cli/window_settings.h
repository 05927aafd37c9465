// The window's per-user settings, read by tm60ctl so that both agree: the file QSettings
// writes on Linux, the registry on Windows.
#pragma once

#include <optional>
#include <string>

namespace cli {

// Where they are, for messages: "/home/ann/.config/tm60tool.conf" (XDG_CONFIG_HOME
// honoured as QSettings does), or the registry key on Windows.
std::string WindowSettingsPlace();

// The text of `key` in the settings group "Config"; none when it is not there (or the
// store cannot be read).
std::optional<std::string> WindowSetting(const std::string& key);

} // namespace cli
