/*
 * Maps a model index to the optional groups its model has and, for kModelP and kModelK, to a
 * replacement sensor list.
 */
#include "protocol/models.h"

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
        return {{Group::SensorType}, true, CodeTableOf(Codes::Sensor, modelIndex)};
    case kModelK:
        return {{Group::SensorType, Group::ModuleTemperature},
                true,
                CodeTableOf(Codes::Sensor, modelIndex)};
    default:
        return {};
    }
}

int SensorCodeBase(int modelIndex) {
    // DecodeCode subtracts this from the code read, so for kModelK a code equal to the base is
    // list entry 0.
    return modelIndex == kModelK ? kThermocoupleCodeBase : 0;
}

} // namespace protocol
