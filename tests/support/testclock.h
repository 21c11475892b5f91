#pragma once

#include "common/counterclock.h"

namespace orvessa {

// A counter for tests at 1000 counts a second: every reading first moves it
// on by `step`; while `ok` is false a reading fails and leaves it alone.
class TestClock final : public CounterClock {
public:
    explicit TestClock(int64_t stepPerReading = 0) : step(stepPerReading) {}

    int64_t now = 0;
    int64_t step = 0;
    bool ok = true;

    bool read(int64_t &value) override
    {
        if (!ok)
            return false;
        now += step;
        value = now;
        return true;
    }
    int64_t frequency() override { return 1000; }
};

} // namespace orvessa
