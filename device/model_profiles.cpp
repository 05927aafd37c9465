/*
 * Maps a model index to the optional groups it enables and, for indexes 3 and 4, to the sensor
 * texts that replace the list.
 */
#include "model_profiles.h"

#include "register_map.h"

namespace device {

using namespace tm60;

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
        // The vector copies only pointers; they stay valid because they point to string literals.
        return {{Group::SensorType}, true, {kSensorTextsRtd.begin(), kSensorTextsRtd.end()}};
    case kModelK:
        return {{Group::SensorType, Group::ModuleTemperature},
                true,
                {kSensorTextsThermocouple.begin(), kSensorTextsThermocouple.end()}};
    default:
        return {};
    }
}

} // namespace device
