/*
 * Puts the cause of a failed call into words and tells whether the device is gone. On Windows both
 * answers rest on the thread's last error, which later Win32 calls may overwrite, so they must be
 * asked for directly after the failure. Elsewhere the text is modbus_strerror's for the error
 * passed in.
 */
#include "link/system_error.h"

#include <cstring>
#include <modbus.h>
#ifdef _WIN32
#include <windows.h>
#endif

namespace cli {

#ifdef _WIN32

std::string WindowsErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // tm60ctl speaks English; a system without English messages gives its own language.
    DWORD n = ::FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                               reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (n == 0)
        n = ::FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0,
                             nullptr);
    std::string words;
    if (n > 0 && text) {
        // The first call only measures. The length n is passed, so neither size nor words counts a
        // terminating zero.
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0,
                                               nullptr, nullptr);
        words.resize(static_cast<std::size_t>(size > 0 ? size : 0));
        if (size > 0)
            ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), words.data(), size,
                                  nullptr, nullptr);
    }
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes Windows allocate the text, and LocalFree is its
    // release.
    if (text)
        ::LocalFree(text);
    // System messages usually end in a full stop and a line break, which would stand before the
    // bracketed number.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                              words.back() == '.'))
        words.pop_back();
    const std::string number = "Windows error " + std::to_string(code);
    return words.empty() ? number : words + " (" + number + ")";
}

std::string SystemErrorText(int err) {
    const DWORD code = ::GetLastError();
    // Code 0 means that no Windows error is recorded, which leaves err as the only source.
    if (err >= MODBUS_ENOBASE || code == 0)
        return modbus_strerror(err);
    return WindowsErrorText(code);
}

bool SystemErrorGone() {
    switch (::GetLastError()) {
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_INVALID_HANDLE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_ACCESS_DENIED:
    case ERROR_BROKEN_PIPE:
        return true;
    default:
        return false;
    }
}

#else

std::string SystemErrorText(int err) {
    return modbus_strerror(err);
}

bool SystemErrorGone() {
    return false;
}

#endif

} // namespace cli
