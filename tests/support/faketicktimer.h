#pragma once

#include "transmit/ticktimer.h"

namespace orvessa {

// A tick timer stepped by hand: records how it was driven, fires on tick().
class FakeTickTimer final : public TickTimer {
public:
    bool running = false;
    int interval = -1;
    int starts = 0;

    void start(int intervalMs) override
    {
        running = true;
        interval = intervalMs;
        ++starts;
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
