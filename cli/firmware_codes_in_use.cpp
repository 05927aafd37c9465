/*
 * Works out the restart and reset codes to send and words the hint for a refused one. Resolve
 * keeps beside each code the text of where it came from and how to change it, and CodeHint puts
 * both texts into its message.
 */
#include "cli/firmware_codes_in_use.h"

#include "cli/output.h"
#include "settings/window_settings.h"

#include <cstdio>

namespace cli {

namespace {

CodeInUse Resolve(const std::string& option, const char* optionName, const char* key,
                  std::uint16_t fallback) {
    const std::string place = settings::WindowSettingsPlace();
    // Begins with the fallback, so a setting that is absent or does not parse leaves both the code
    // and its stated origin at the default.
    CodeInUse c{fallback, "the default",
                std::string(optionName) + " or " + key + " in group Config of " + place};
    // An empty option counts as not given.
    if (!option.empty()) {
        // Checked when the options were parsed.
        c.code = protocol::ParseCodeWord(option).value_or(fallback);
        c.from = optionName;
        return c;
    }
    const std::optional<settings::StoredSetting> stored = settings::WindowSetting(key);
    if (!stored)
        return c;
    if (const auto code = protocol::ParseCodeWord(stored->text)) {
        c.code = *code;
        c.from = std::string(key) + " in " + stored->place;
    } else {
        ErrorPrintf("tm60ctl: %s \"%s\" in %s is not a hex word such as 0x5AA5; using %s\n", key,
                    stored->text.c_str(), stored->place.c_str(),
                    protocol::CodeWordText(fallback).c_str());
    }
    return c;
}

} // namespace

CodesInUse FirmwareCodesInUse(const Options& o) {
    return {Resolve(o.restartCode, "--restart-code", protocol::kRestartCodeKey,
                    protocol::kDefaultRestartCode),
            Resolve(o.resetCode, "--reset-code", protocol::kCommResetCodeKey,
                    protocol::kDefaultCommResetCode)};
}

std::string CodeHint(const ExchangeResult& r, const CodeInUse& code, const char* what) {
    // An answer with a bad CRC was damaged on the way and says nothing about the code, so it gives
    // no hint.
    const bool refused = r.status == ExchangeResult::Exception ||
                         (r.status == ExchangeResult::BadAnswer && !r.badCrc);
    if (!refused)
        return {};
    return "; the " + std::string(what) + " code sent was " + protocol::CodeWordText(code.code) +
           " (" + code.from + "); if the module's firmware takes another, set it with " +
           code.setting;
}

} // namespace cli
