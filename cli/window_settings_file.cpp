#include "window_settings.h"

#include "ini_text.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cli {

std::string WindowSettingsPlace() {
    // As QSettings: $XDG_CONFIG_HOME (taken as it is, a relative one too), else
    // $HOME/.config; the file is named after the window's executable.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string dir;
    if (xdg && *xdg) {
        dir = xdg;
    } else {
        const char* home = std::getenv("HOME");
        dir = std::string(home && *home ? home : "") + "/.config";
    }
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir + "/tm60tool.conf";
}

std::optional<std::string> WindowSetting(const std::string& key) {
    std::ifstream in(WindowSettingsPlace(), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return IniValue(s.str(), "Config", key);
}

} // namespace cli
