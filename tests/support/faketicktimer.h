#pragma once

#include "common/ticktimer.h"

namespace orvessa {

// A tick timer stepped by hand: records how it was driven, fires on tick().
// Given a clock (milliseconds), it also notes when it was last started.
class FakeTickTimer final : public TickTimer {
public:
    bool running = false;
    int interval = -1;
    int starts = 0;
    const long long *clock = nullptr;
    long long startedAt = 0;

    void start(int intervalMs) override
    {
        running = true;
        interval = intervalMs;
        ++starts;
        if (clock)
            startedAt = *clock;
    }
    // Whether a repeating timer with this start and interval fires at now.
    bool firesAt(long long now) const
    {
        return running && interval > 0 && now > startedAt && (now - startedAt) % interval == 0;
    }
    void stop() override { running = false; }

    // One tick as the real timer would raise it; none while stopped.
    void tick()
    {
        if (running && onTick)
            onTick();
    }
};

} // namespace orvessa
