#pragma once

#include <cstdint>

namespace orvessa {

// The high-resolution counter: a count that grows steadily, and its
// frequency in counts per second. A reading can fail.
class CounterClock {
public:
    virtual ~CounterClock() = default;
    virtual bool read(int64_t &value) = 0;
    virtual int64_t frequency() = 0;
};

// The machine's monotonic clock in nanoseconds.
class SteadyCounterClock final : public CounterClock {
public:
    bool read(int64_t &value) override;
    int64_t frequency() override;
};

} // namespace orvessa
