#include "tools/tm60-sim/sim_module.h"

#include "protocol/register_table.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>

using namespace protocol;

namespace {

// The sensor a fresh module of a model has.
int SensorCodeOf(char model) {
    switch (ModelIndexOfLetter(std::string_view(&model, 1)).value_or(kModelN)) {
    case kModelD:
        return 2; // SHT3x
    case kModelH:
        return 3; // SHT4x
    case kModelK:
        return kThermocoupleCodeBase; // type K
    default:
        return 0; // PT100 on P
    }
}

std::int16_t Raw(double degrees, int scale) {
    return static_cast<std::int16_t>(std::lround(degrees * scale));
}

std::uint16_t At(const char* name) {
    return Row(Id(name)).plain.address;
}

// The parity code of a line letter ('N', 'O', 'E').
int ParityCodeOfLetter(char letter) {
    for (int code = 0; code < static_cast<int>(ParityCodes().size); ++code)
        if (ParityLetterOf(code) == letter)
            return code;
    return 0;
}

// The firmware's baud codes, spelled out here and not taken from the tool's table: a
// wrong code sent by the tool moves this module to the rate the firmware gives it.
struct FirmwareRate {
    std::uint16_t code;
    int rate;
};
constexpr FirmwareRate kFirmwareRates[] = {{1, 600},   {2, 1200},   {3, 2400},   {4, 4800},
                                           {5, 9600},  {6, 19200},  {7, 38400},  {8, 43000},
                                           {9, 56000}, {10, 57600}, {11, 115200}};

// The baud code register's value for a rate, 0 ("not supported") when it has none.
std::uint16_t BaudRegister(int rate) {
    for (const FirmwareRate& r : kFirmwareRates)
        if (r.rate == rate)
            return r.code;
    return 0;
}

// The rate of a baud code; none for 0 and unknown codes.
std::optional<int> RateOfCode(std::uint16_t code) {
    for (const FirmwareRate& r : kFirmwareRates)
        if (r.code == code)
            return r.rate;
    return std::nullopt;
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
    // Every register of a value holds the value's start, at the register's own scale.
    for (std::size_t i = 0; i < RowCount(); ++i) {
        const ValueRow& r = Row(IdAt(i));
        for (const Place* p : {&r.plain, &r.fine, &r.coarse})
            if (p->exists() && r.readable())
                Word(p->address) = static_cast<std::uint16_t>(Raw(r.simStart, p->scale));
    }
    std::random_device rd;
    Word(At("address")) = static_cast<std::uint16_t>(address_);
    Word(At("baud")) = BaudRegister(o.baud);
    Word(At("id")) = static_cast<std::uint16_t>(o.id >= 0 ? o.id : rd() & 0xFFFF);
    Word(At("stop-bits")) = static_cast<std::uint16_t>(StopBitsCodeOf(o.stopBits));
    Word(At("parity")) = static_cast<std::uint16_t>(ParityCodeOfLetter(o.parity));
    Word(At("sensor")) = static_cast<std::uint16_t>(SensorCodeOf(o.model));
    // The probe block at 0x0000: a model tag and a firmware version.
    Word(At("probe-block")) = static_cast<std::uint16_t>(0x6000 | static_cast<unsigned>(o.model));
    Word(At("probe-block") + 1) = 0x0100;
    PowerUp();
}

SimModule::~SimModule() {
    modbus_mapping_free(map_);
}

std::uint16_t SimModule::id() const {
    return map_->tab_registers[At("id")];
}

void SimModule::PowerCycle() {
    if (const auto rate = RateOfCode(Word(At("baud"))))
        line_.baud = *rate;
    line_.parity = ParityLetterOf(Word(At("parity")));
    line_.stopBits = StopBitsOfCode(Word(At("stop-bits")));
    PowerUp();
}

void SimModule::PowerUp() {
    poweredUp_ = std::chrono::steady_clock::now();
}

void SimModule::BeforeRequest(bool sentinel) {
    auto put = [&](std::uint16_t reg, std::int16_t value) {
        Word(reg) = static_cast<std::uint16_t>(sentinel ? kTempSentinel : value);
    };
    put(At("ch1"), ch1Coarse_);
    put(At("ch2"), ch2Coarse_);
    put(Row(Id("ch1")).fine.address, ch1Fine_);
    put(Row(Id("ch2")).fine.address, ch2Fine_);
    put(At("module-temp"), moduleTemp_);
}

std::string SimModule::Refusal(const std::uint8_t* req, int length) const {
    if (length < 6 || req[1] != kFnWriteSingle)
        return {};
    const auto reg = static_cast<std::uint16_t>(req[2] << 8 | req[3]);
    const auto value = static_cast<std::uint16_t>(req[4] << 8 | req[5]);
    if (reg == At("address") && (value < kFirstStation || value > kLastStation))
        return "station address " + std::to_string(value) + " refused: it takes 1 to 247";
    const bool restart = reg == At("restart");
    if ((restart || reg == At("comm-reset")) &&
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
    const ValueRow& restart = Row(Id("restart"));
    const ValueRow& reset = Row(Id("comm-reset"));
    if (reg == At("address")) {
        address_ = value;
    } else if (reg == restart.plain.address && value == codes_.restart) {
        // A restart applies the stored line settings and counts as power-up.
        PowerCycle();
    } else if (reg == reset.plain.address && value == codes_.commReset) {
        const auto since = std::chrono::steady_clock::now() - poweredUp_;
        if (since <= std::chrono::milliseconds(kCommResetWindowMs)) {
            line_ = LineSetting{kResetBaud, 'N', 1};
            address_ = kResetAddress;
            Word(At("address")) = kResetAddress;
            Word(At("baud")) = BaudRegister(kResetBaud);
            Word(At("parity")) = static_cast<std::uint16_t>(*ParityCodeOf("none"));
            Word(At("stop-bits")) = static_cast<std::uint16_t>(StopBitsCodeOf(1));
        }
    }
}
