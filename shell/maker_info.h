// The maker shown on the splash and in the main window's title: the build settings
// TM60_MAKER_NAME and TM60_MAKER_WEB, whose defaults name no real company.
#pragma once

#include "maker_text.h"

namespace maker {
constexpr const char* kCompanyName = TM60_MAKER_NAME;
constexpr const char* kWebAddress = TM60_MAKER_WEB;
// The version comes from the build.
constexpr const char* kVersion = "V" TM60_VERSION;
} // namespace maker
