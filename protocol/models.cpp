#include "models.h"

namespace protocol {

Profile ProfileFor(int modelIndex) {
    switch (modelIndex) {
    case kModelN:
        return {{Group::BValue, Group::NtcResistance, Group::ModuleTemperature, Group::Resolution},
                false,
                {}};
    case kModelD:
    case kModelH:
        return {{Group::UpdateSpeed, Group::SensorType, Group::Resolution}, false, {}};
    case kModelP:
        return {{Group::SensorType}, true, SensorTypesRtd()};
    case kModelK:
        return {{Group::SensorType, Group::ModuleTemperature}, true, SensorTypesThermocouple()};
    default:
        return {};
    }
}

bool OffsetsCoarse(int modelIndex) {
    return modelIndex >= kModelP;
}

int SensorCodeBase(int modelIndex) {
    return modelIndex == kModelK ? kThermocoupleCodeBase : 0;
}

} // namespace protocol
