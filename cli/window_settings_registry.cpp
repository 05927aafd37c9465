#include "window_settings.h"

#include <windows.h>

#include <vector>

namespace cli {

namespace {
// QSettings(NativeFormat, UserScope, "tm60tool"): the group is a subkey.
constexpr const wchar_t* kKey = L"Software\\tm60tool\\Config";
} // namespace

std::string WindowSettingsPlace() {
    return "the registry key HKEY_CURRENT_USER\\Software\\tm60tool\\Config";
}

std::optional<std::string> WindowSetting(const std::string& key) {
    const std::wstring name(key.begin(), key.end()); // the keys are ASCII
    DWORD bytes = 0;
    const LSTATUS size = RegGetValueW(HKEY_CURRENT_USER, kKey, name.c_str(), RRF_RT_REG_SZ, nullptr,
                                      nullptr, &bytes);
    if (size == ERROR_UNSUPPORTED_TYPE)
        return std::string("(not a text value)"); // there, but no code word
    if (size != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<wchar_t> buf(bytes / sizeof(wchar_t) + 1);
    bytes = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, name.c_str(), RRF_RT_REG_SZ, nullptr, buf.data(),
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    std::string out;
    for (const wchar_t* p = buf.data(); *p; ++p)
        out += *p < 0x80 ? static_cast<char>(*p) : '?'; // a code word is ASCII
    return out;
}

} // namespace cli
