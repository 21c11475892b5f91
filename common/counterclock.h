#pragma once

#include "common/result.h"

#include <cstdint>

namespace orvessa {

// The high-resolution counter: a count that grows steadily, and its
// frequency in counts per second. A reading can fail.
class CounterClock {
public:
    virtual ~CounterClock() = default;
    virtual Result<int64_t> read() = 0;
    virtual int64_t frequency() = 0;
};

// The machine's monotonic clock in nanoseconds.
class SteadyCounterClock final : public CounterClock {
public:
    Result<int64_t> read() override;
    int64_t frequency() override;
};

} // namespace orvessa
