// The window's per-user settings, read by tm60ctl so that both agree: the files QSettings
// reads on Linux, the registry keys on Windows.
#pragma once

#include <optional>
#include <string>

namespace settings {

// Where the user sets them, for messages: "/home/ann/.config/tm60tool.conf"
// (XDG_CONFIG_HOME honoured as QSettings does), or the registry key on Windows.
std::string WindowSettingsPlace();

struct StoredSetting {
    std::string text;
    std::string place; // the file or registry key it was found in
};

// The text of `key` in the settings group "Config": from the user's store, else from the
// system-wide ones QSettings falls back to ($XDG_CONFIG_DIRS, else /etc/xdg; the
// machine's registry on Windows). None when it is in none of them.
std::optional<StoredSetting> WindowSetting(const std::string& key);

} // namespace settings
