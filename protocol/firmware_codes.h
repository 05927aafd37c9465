// The firmware constants the restart and the communication reset are written with. The
// module's documentation does not give them; the defaults are this project's choice and
// a user sets the module's own values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace protocol {

constexpr std::uint16_t kDefaultRestartCode = 0x5AA5;
constexpr std::uint16_t kDefaultCommResetCode = 0xA55A;

// Where the window and tm60ctl keep them: keys of the settings group "Config".
constexpr const char* kRestartCodeKey = "RestartCode";
constexpr const char* kCommResetCodeKey = "CommResetCode";

struct FirmwareCodes {
    std::uint16_t restart = kDefaultRestartCode;
    std::uint16_t commReset = kDefaultCommResetCode;
};

// "0x5AA5" (0x or 0X, then one to four hex digits; blanks around are ignored) as a
// word; none for anything else.
std::optional<std::uint16_t> ParseCodeWord(const std::string& text);

// "0x5AA5".
std::string CodeWordText(std::uint16_t code);

} // namespace protocol
