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

    Result<int64_t> read() override
    {
        if (!ok)
            return Failure{"the counter cannot be read"};
        now += step;
        return now;
    }
    int64_t frequency() override { return 1000; }
};

} // namespace orvessa
