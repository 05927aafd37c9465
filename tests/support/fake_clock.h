/*
 * Gives tests a tick count that stands still until they change it.
 */
#pragma once

#include "serial/tick_source.h"

class FakeClock : public TickSource {
public:
    std::uint32_t now = 1000;
    std::uint32_t GetTickCount() override { return now; }
    void Advance(std::uint32_t ms) { now += ms; }
};
