// Millisecond tick counter. 32 bits wide like the system's own, so it wraps after
// about 49.7 days; users compare ticks with unsigned differences.
#pragma once

#include <cstdint>

class TickSource {
public:
    virtual ~TickSource() = default;
    virtual std::uint32_t GetTickCount() = 0;
};

// Monotonic clock of the running system.
class SteadyTickSource : public TickSource {
public:
    std::uint32_t GetTickCount() override;
};
