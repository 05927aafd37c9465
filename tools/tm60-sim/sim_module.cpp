#include "sim_module.h"

#include "register_map.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

using namespace tm60;

namespace {

int SensorCodeOf(char model) {
    switch (model) {
    case 'D':
        return 2; // SHT3x
    case 'H':
        return 3; // SHT4x
    case 'P':
        return 0; // PT100
    case 'K':
        return kThermocoupleCodeBase; // type K
    default:
        return 0;
    }
}

std::int16_t Raw(double degrees, int scale) {
    return static_cast<std::int16_t>(std::lround(degrees * scale));
}

int RateOfBaudCode(int code) {
    if (code <= 0 || code >= static_cast<int>(kBaudCodeTexts.size()))
        return -1;
    return std::atoi(kBaudCodeTexts[static_cast<std::size_t>(code)]);
}

} // namespace

int BaudCodeOf(int rate) {
    for (std::size_t i = 1; i < kBaudCodeTexts.size(); ++i)
        if (std::atoi(kBaudCodeTexts[i]) == rate)
            return static_cast<int>(i);
    return 0;
}

SimModule::SimModule(const SimOptions& o)
    : map_(modbus_mapping_new(0, 0, kRegisterSpan, 0)), address_(o.address),
      ch1Coarse_(Raw(o.ch1, kScaleCoarse)), ch2Coarse_(Raw(o.ch2, kScaleCoarse)),
      ch1Fine_(Raw(o.ch1, kScaleFine)), ch2Fine_(Raw(o.ch2, kScaleFine)),
      moduleTemp_(Raw(o.ch1 + 1.8, kScaleCoarse)) {
    if (!map_)
        throw std::runtime_error("cannot allocate the register map");
    line_ = LineSetting{o.baud, o.parity, o.stopBits};
    std::random_device rd;
    Reg(kRegStationAddress) = static_cast<std::uint16_t>(address_);
    Reg(kRegBaudCode) = static_cast<std::uint16_t>(BaudCodeOf(o.baud));
    Reg(kRegRandomId) = static_cast<std::uint16_t>(rd() & 0xFFFF);
    Reg(kRegStopBits) = o.stopBits == 2 ? 2 : 0;
    Reg(kRegParity) = o.parity == 'O' ? 1 : o.parity == 'E' ? 2 : 0;
    Reg(kRegSensorType) = static_cast<std::uint16_t>(SensorCodeOf(o.model));
    Reg(kRegUpdateSpeed) = 1;
    Reg(kRegOffsetFineCh1) = 0;
    Reg(kRegOffsetFineCh2) = static_cast<std::uint16_t>(std::int16_t{-20});
    Reg(kRegOffsetCoarseCh1) = 0;
    Reg(kRegOffsetCoarseCh2) = static_cast<std::uint16_t>(std::int16_t{-2});
    Reg(kRegBValueCh1) = 3950;
    Reg(kRegBValueCh2) = 3950;
    Reg(kRegNtcResCh1) = 10000;
    Reg(kRegNtcResCh2) = 10050;
    // The probe block at 0x0000: a model tag and a firmware version.
    Reg(kRegProbeBlock) = static_cast<std::uint16_t>(0x6000 | static_cast<unsigned>(o.model));
    Reg(kRegProbeBlock + 1) = 0x0100;
    PowerUp();
}

SimModule::~SimModule() {
    modbus_mapping_free(map_);
}

void SimModule::PowerUp() {
    poweredUp_ = std::chrono::steady_clock::now();
}

void SimModule::BeforeRequest(bool sentinel) {
    auto put = [&](std::uint16_t reg, std::int16_t value) {
        Reg(reg) = static_cast<std::uint16_t>(sentinel ? kTempSentinel : value);
    };
    put(kRegTempCh1, ch1Coarse_);
    put(kRegTempCh2, ch2Coarse_);
    put(kRegTempFineCh1, ch1Fine_);
    put(kRegTempFineCh2, ch2Fine_);
    put(kRegModuleTemp, moduleTemp_);
}

void SimModule::AfterRequest(const std::uint8_t* req, int length) {
    if (length < 6 || req[1] != kFnWriteSingle)
        return;
    const auto reg = static_cast<std::uint16_t>(req[2] << 8 | req[3]);
    const auto value = static_cast<std::uint16_t>(req[4] << 8 | req[5]);
    if (reg == kRegStationAddress && value >= 1 && value <= 247) {
        address_ = value;
    } else if (reg == kRegRestart && value == kRestartCode) {
        // A restart applies the stored line settings and counts as power-up.
        const int rate = RateOfBaudCode(Reg(kRegBaudCode));
        if (rate > 0)
            line_.baud = rate;
        const std::uint16_t parity = Reg(kRegParity);
        line_.parity = parity == 1 ? 'O' : parity == 2 ? 'E' : 'N';
        line_.stopBits = Reg(kRegStopBits) == 2 ? 2 : 1;
        PowerUp();
    } else if (reg == kRegCommReset && value == kCommResetCode) {
        const auto since = std::chrono::steady_clock::now() - poweredUp_;
        if (since <= std::chrono::milliseconds(kCommResetWindowMs)) {
            line_ = LineSetting{kResetBaud, 'N', 1};
            address_ = kResetAddress;
            Reg(kRegStationAddress) = kResetAddress;
            Reg(kRegBaudCode) = static_cast<std::uint16_t>(BaudCodeOf(kResetBaud));
            Reg(kRegParity) = 0;
            Reg(kRegStopBits) = 0;
        }
    }
}
