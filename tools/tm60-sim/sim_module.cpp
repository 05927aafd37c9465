#include "sim_module.h"

#include "register_table.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

using namespace protocol;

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

std::uint16_t At(Reg id) {
    return Row(id).address;
}

// The baud code register's value for a rate, 0 ("not supported") when it has none.
std::uint16_t BaudRegister(int rate) {
    return static_cast<std::uint16_t>(BaudCodeOf(rate).value_or(0));
}

} // namespace

SimModule::SimModule(const SimOptions& o)
    : map_(modbus_mapping_new(0, 0, RegisterSpan(), 0)), address_(o.address),
      ch1Coarse_(Raw(o.ch1, kScaleCoarse)), ch2Coarse_(Raw(o.ch2, kScaleCoarse)),
      ch1Fine_(Raw(o.ch1, kScaleFine)), ch2Fine_(Raw(o.ch2, kScaleFine)),
      moduleTemp_(Raw(o.ch1 + 1.8, kScaleCoarse)), codes_(o.codes) {
    if (!map_)
        throw std::runtime_error("cannot allocate the register map");
    line_ = LineSetting{o.baud, o.parity, o.stopBits};
    std::random_device rd;
    Word(At(Reg::StationAddress)) = static_cast<std::uint16_t>(address_);
    Word(At(Reg::BaudCode)) = BaudRegister(o.baud);
    Word(At(Reg::HardwareId)) = static_cast<std::uint16_t>(rd() & 0xFFFF);
    Word(At(Reg::StopBitsCode)) = o.stopBits == 2 ? 2 : 0;
    Word(At(Reg::ParityCode)) = o.parity == 'O' ? 1 : o.parity == 'E' ? 2 : 0;
    Word(At(Reg::SensorType)) = static_cast<std::uint16_t>(SensorCodeOf(o.model));
    Word(At(Reg::UpdateSpeed)) = 1;
    Word(At(Reg::OffsetFineCh1)) = 0;
    Word(At(Reg::OffsetFineCh2)) = static_cast<std::uint16_t>(std::int16_t{-20});
    Word(At(Reg::OffsetCoarseCh1)) = 0;
    Word(At(Reg::OffsetCoarseCh2)) = static_cast<std::uint16_t>(std::int16_t{-2});
    Word(At(Reg::BValueCh1)) = 3950;
    Word(At(Reg::BValueCh2)) = 3950;
    Word(At(Reg::NtcResistanceCh1)) = 10000;
    Word(At(Reg::NtcResistanceCh2)) = 10050;
    // The probe block at 0x0000: a model tag and a firmware version.
    Word(At(Reg::ProbeBlock)) = static_cast<std::uint16_t>(0x6000 | static_cast<unsigned>(o.model));
    Word(At(Reg::ProbeBlock) + 1) = 0x0100;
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
        Word(reg) = static_cast<std::uint16_t>(sentinel ? kTempSentinel : value);
    };
    put(At(Reg::TempCh1), ch1Coarse_);
    put(At(Reg::TempCh2), ch2Coarse_);
    put(At(Reg::TempFineCh1), ch1Fine_);
    put(At(Reg::TempFineCh2), ch2Fine_);
    put(At(Reg::ModuleTemperature), moduleTemp_);
}

std::string SimModule::Refusal(const std::uint8_t* req, int length) const {
    if (length < 6 || req[1] != kFnWriteSingle)
        return {};
    const auto reg = static_cast<std::uint16_t>(req[2] << 8 | req[3]);
    const auto value = static_cast<std::uint16_t>(req[4] << 8 | req[5]);
    if (reg == At(Reg::StationAddress) && (value < kFirstStation || value > kLastStation))
        return "station address " + std::to_string(value) + " refused: it takes 1 to 247";
    const bool restart = reg == At(Reg::Restart);
    if ((restart || reg == At(Reg::CommReset)) &&
        value != (restart ? codes_.restart : codes_.commReset))
        return std::string(restart ? "restart" : "communication reset") + " with " +
               CodeWordText(value) + " refused: this module takes " +
               CodeWordText(restart ? codes_.restart : codes_.commReset);
    return {};
}

void SimModule::AfterRequest(const std::uint8_t* req, int length) {
    if (length < 6 || req[1] != kFnWriteSingle)
        return;
    const auto reg = static_cast<std::uint16_t>(req[2] << 8 | req[3]);
    const auto value = static_cast<std::uint16_t>(req[4] << 8 | req[5]);
    if (reg == At(Reg::StationAddress)) {
        address_ = value;
    } else if (reg == At(Reg::Restart) && value == codes_.restart) {
        // A restart applies the stored line settings and counts as power-up.
        if (const auto rate = RateOfBaudCode(Word(At(Reg::BaudCode))))
            line_.baud = *rate;
        const std::uint16_t parity = Word(At(Reg::ParityCode));
        line_.parity = parity == 1 ? 'O' : parity == 2 ? 'E' : 'N';
        line_.stopBits = Word(At(Reg::StopBitsCode)) == 2 ? 2 : 1;
        PowerUp();
    } else if (reg == At(Reg::CommReset) && value == codes_.commReset) {
        const auto since = std::chrono::steady_clock::now() - poweredUp_;
        if (since <= std::chrono::milliseconds(kCommResetWindowMs)) {
            line_ = LineSetting{kResetBaud, 'N', 1};
            address_ = kResetAddress;
            Word(At(Reg::StationAddress)) = kResetAddress;
            Word(At(Reg::BaudCode)) = BaudRegister(kResetBaud);
            Word(At(Reg::ParityCode)) = 0;
            Word(At(Reg::StopBitsCode)) = 0;
        }
    }
}
