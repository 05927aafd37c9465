#include "settings/window_settings.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace settings {

namespace {

// QSettings(NativeFormat, UserScope, "tm60tool"), with no application name, keeps the
// settings under OrganizationDefaults; the group is a subkey. A key the user's lacks is
// looked for in the machine's.
constexpr const wchar_t* kKey = L"Software\\tm60tool\\OrganizationDefaults\\Config";
constexpr const char* kKeyText = "Software\\tm60tool\\OrganizationDefaults\\Config";

std::string Narrow(const wchar_t* p, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n && p[i]; ++i)
        out += p[i] < 0x80 ? static_cast<char>(p[i]) : '?'; // a code word is ASCII
    return out;
}

// The value as QSettings turns it into text: strings as they are, a list of strings
// joined by commas, binary data as UTF-16 text, a number in decimal.
std::optional<std::string> Value(HKEY root, const std::wstring& name) {
    DWORD type = 0;
    DWORD bytes = 0;
    const DWORD flags = RRF_RT_ANY | RRF_NOEXPAND;
    if (RegGetValueW(root, kKey, name.c_str(), flags, &type, nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<unsigned char> data(bytes + sizeof(wchar_t) * 2, 0);
    bytes = static_cast<DWORD>(data.size());
    if (RegGetValueW(root, kKey, name.c_str(), flags, &type, data.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, 0);
    std::memcpy(text.data(), data.data(), bytes / sizeof(wchar_t) * sizeof(wchar_t));
    const std::size_t chars = bytes / sizeof(wchar_t);
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_BINARY:
    case REG_NONE:
        return Narrow(text.data(), chars);
    case REG_MULTI_SZ: {
        std::string out;
        for (std::size_t at = 0; at < chars && text[at];) {
            const std::size_t length = std::wcslen(text.data() + at);
            out += (out.empty() ? "" : ",") + Narrow(text.data() + at, length);
            at += length + 1;
        }
        return out;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        std::int32_t v = 0;
        std::memcpy(&v, data.data(), sizeof v);
        return std::to_string(v);
    }
    case REG_QWORD: {
        std::int64_t v = 0;
        std::memcpy(&v, data.data(), sizeof v);
        return std::to_string(v);
    }
    default:
        return std::string("(not a text value)");
    }
}

} // namespace

std::string WindowSettingsPlace() {
    return std::string("the registry key HKEY_CURRENT_USER\\") + kKeyText;
}

std::optional<StoredSetting> WindowSetting(const std::string& key) {
    const std::wstring name(key.begin(), key.end()); // the keys are ASCII
    if (std::optional<std::string> v = Value(HKEY_CURRENT_USER, name))
        return StoredSetting{std::move(*v), WindowSettingsPlace()};
    if (std::optional<std::string> v = Value(HKEY_LOCAL_MACHINE, name))
        return StoredSetting{std::move(*v),
                             std::string("the registry key HKEY_LOCAL_MACHINE\\") + kKeyText};
    return std::nullopt;
}

} // namespace settings
