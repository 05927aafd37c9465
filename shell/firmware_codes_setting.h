// The module's restart and communication-reset codes from the settings group "Config".
#pragma once

#include "protocol/firmware_codes.h"

namespace settings {

// RestartCode and CommResetCode as hex words. A missing key gives the default; a value
// that is not a hex word gives the default and one line in tm60.engine.
protocol::FirmwareCodes ReadFirmwareCodes();

} // namespace settings
