// Model profiles: which optional groups each model has, its sensor-type list, and the
// model rules the reads and writes follow.
#pragma once

#include "protocol/register_table.h"

#include <vector>

namespace protocol {

// Every profile first disables all groups, in this order.
enum class Group { BValue, NtcResistance, ModuleTemperature, UpdateSpeed, SensorType, Resolution };

struct Profile {
    std::vector<Group> enabled;
    bool replacesSensorList = false;
    CodeTable sensorList;
};

// The profile of a model index (0 TM60N .. 4 TM60K); any other index enables nothing.
Profile ProfileFor(int modelIndex);

// What a sensor code is above its list index.
int SensorCodeBase(int modelIndex);

} // namespace protocol
