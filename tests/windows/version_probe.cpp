// Prints what Windows tells of a program file: its version resource's strings, its fixed
// file version, and whether it has an icon; one "key=value" line each, in UTF-8.
// Usage: version_probe FILE
#include <cstdio>
#include <string>
#include <windows.h>

namespace {

std::string Utf8(const wchar_t* text) {
    // With length -1 the count includes the terminating zero: "AB" gives 3, and the resize below
    // leaves 2 characters. If the conversion fails, n is 0 and the one-byte string shrinks to an
    // empty one.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

// The LONG_PTR carries the address of main's bool. Returning FALSE ends the enumeration, since one
// icon group is enough.
BOOL CALLBACK FoundIcon(HMODULE, LPCWSTR, LPWSTR, LONG_PTR found) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: version_probe FILE\n", stderr);
        return 2;
    }
    DWORD ignored = 0;
    // A size of 0 means no version data can be had; the Icon line is still printed.
    const DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
    if (size > 0) {
        std::string data(size, '\0');
        if (GetFileVersionInfoW(argv[1], 0, size, data.data())) {
            // VerQueryValueW returns pointers into data, so they hold only while that buffer
            // lives.
            VS_FIXEDFILEINFO* fixed = nullptr;
            UINT length = 0;
            if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
                fixed)
                std::printf("FixedFileVersion=%d.%d.%d.%d\n", HIWORD(fixed->dwFileVersionMS),
                            LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                            LOWORD(fixed->dwFileVersionLS));
            struct Translation {
                WORD language;
                WORD codePage;
            }* translations = nullptr;
            if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translations), &length) &&
                length >= sizeof(Translation)) {
                for (const wchar_t* key :
                     {L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName",
                      L"ProductVersion", L"OriginalFilename", L"Comments"}) {
                    wchar_t path[128];
                    // Only the first translation is used. Language 0x0409 with code page 0x04b0
                    // gives \StringFileInfo\040904b0\FileVersion, for instance. A key without a
                    // value prints no line.
                    swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls",
                             translations[0].language, translations[0].codePage, key);
                    wchar_t* value = nullptr;
                    if (VerQueryValueW(data.data(), path, reinterpret_cast<void**>(&value),
                                       &length) &&
                        value)
                        std::printf("%s=%s\n", Utf8(key).c_str(), Utf8(value).c_str());
                }
            }
        }
    }
    bool icon = false;
    // As a data file the program is mapped without running its code. A failed load leaves the
    // answer at "no".
    if (HMODULE m = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        EnumResourceNamesW(m, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, FoundIcon,
                           reinterpret_cast<LONG_PTR>(&icon));
        FreeLibrary(m);
    }
    std::printf("Icon=%s\n", icon ? "yes" : "no");
    return 0;
}
