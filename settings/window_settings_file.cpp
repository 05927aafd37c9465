#include "settings/window_settings.h"

#include "settings/ini_text.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace settings {

namespace {

// QSettings names the file after the window's executable.
constexpr const char* kFile = "/tm60tool.conf";

// As QSettings: each folder of $XDG_CONFIG_DIRS (split at ':', an empty part too), else
// /etc/xdg.
std::vector<std::string> SystemFolders() {
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    if (!dirs || !*dirs)
        return {"/etc/xdg"};
    std::vector<std::string> out(1);
    for (const char* p = dirs; *p; ++p) {
        if (*p == ':')
            out.emplace_back();
        else
            out.back() += *p;
    }
    return out;
}

std::optional<std::string> FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

std::string WindowSettingsPlace() {
    // As QSettings: $XDG_CONFIG_HOME (taken as it is, a relative one too), else
    // $HOME/.config.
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
    return dir + kFile;
}

std::optional<StoredSetting> WindowSetting(const std::string& key) {
    std::vector<std::string> files{WindowSettingsPlace()};
    for (const std::string& dir : SystemFolders())
        files.push_back(dir + kFile);
    for (const std::string& file : files) {
        const std::optional<std::string> text = FileText(file);
        if (!text)
            continue;
        if (std::optional<std::string> value = IniValue(*text, "Config", key))
            return StoredSetting{std::move(*value), file};
    }
    return std::nullopt;
}

} // namespace settings
