// Model profiles: which optional groups each model has, and its sensor-type list.
#pragma once

#include <vector>

namespace device {

// Every profile first disables all groups, in this order.
enum class Group { BValue, NtcResistance, ModuleTemperature, UpdateSpeed, SensorType, Resolution };

struct Profile {
    std::vector<Group> enabled;
    bool replacesSensorList = false;
    std::vector<const char*> sensorList;
};

// The profile of a model index (0 TM60N .. 4 TM60K); any other index enables nothing.
Profile ProfileFor(int modelIndex);

} // namespace device
