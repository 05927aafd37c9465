// Virtual time for UiTimers: the timers are driven from outside, and Run advances a
// fake clock one millisecond at a time, delivering each tick when its countdown ends.
#pragma once

#include "serial/ui_timer.h"
#include "tests/support/fake_clock.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <vector>

class VirtualTimers {
public:
    explicit VirtualTimers(FakeClock& clock) : clock_(clock) {}

    // Timers due in the same millisecond tick in the order they were added.
    void Add(UiTimer* timer) {
        timer->setDrivenExternally(true);
        const std::size_t i = entries_.size();
        entries_.push_back({timer, 0});
        if (timer->enabled() && timer->interval() > 0)
            entries_[i].due = clock_.now + static_cast<std::uint32_t>(timer->interval());
        QObject::connect(timer, &UiTimer::Started, [this, i] {
            entries_[i].due =
                clock_.now + static_cast<std::uint32_t>(entries_[i].timer->interval());
        });
    }

    // Called once every virtual millisecond, before that millisecond's ticks.
    std::function<void()> everyMs;

    // Runs until done() holds or limitMs of virtual time have passed; true when done.
    bool Run(const std::function<bool()>& done, std::uint32_t limitMs) {
        const std::uint32_t end = clock_.now + limitMs;
        while (!done()) {
            if (clock_.now == end)
                return false;
            clock_.Advance(1);
            if (everyMs)
                everyMs();
            for (Entry& e : entries_) {
                UiTimer* t = e.timer;
                if (!t || !t->enabled() || t->interval() <= 0 || e.due != clock_.now)
                    continue;
                e.due = clock_.now + static_cast<std::uint32_t>(t->interval());
                t->deliverTick();
                if (done())
                    return true;
            }
        }
        return true;
    }

private:
    struct Entry {
        QPointer<UiTimer> timer;
        std::uint32_t due;
    };
    FakeClock& clock_;
    std::vector<Entry> entries_;
};
