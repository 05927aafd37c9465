// The maker shown on the splash and in the main window's title. Placeholders that name
// no real company.
#pragma once

namespace maker {
constexpr const char* kCompanyName = "示例仪表科技";
constexpr const char* kWebAddress = "http://www.example.com";
// The version comes from the build.
constexpr const char* kVersion = "V" TM60_VERSION;
} // namespace maker
