// The restart and communication-reset codes tm60ctl sends: --restart-code and
// --reset-code win over the window's settings, which win over the defaults.
#pragma once

#include "cli/options.h"
#include "link/modbus_link.h"
#include "protocol/firmware_codes.h"

#include <string>

namespace cli {

struct CodeInUse {
    std::uint16_t code = 0;
    std::string from;    // "the default", "--restart-code", "RestartCode in FILE"
    std::string setting; // how to change it, for messages
};

struct CodesInUse {
    CodeInUse restart;
    CodeInUse commReset;
    protocol::FirmwareCodes codes() const { return {restart.code, commReset.code}; }
};

// A value of the settings that is not a hex word is reported on stderr, once, and the
// default used.
CodesInUse FirmwareCodesInUse(const Options& o);

// For an answer that refuses the code (an exception) or is not its echo: "; the restart
// code sent was 0x5AA5 (the default); if the module's firmware takes another, set it
// with ...". Empty for any other outcome.
std::string CodeHint(const ExchangeResult& r, const CodeInUse& code, const char* what);

} // namespace cli
