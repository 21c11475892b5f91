/*
 * Reads the steady clock as whole nanoseconds, which is why the frequency is a constant billion
 * counts a second.
 */
#include "common/counterclock.h"

#include <chrono>

namespace orvessa {

Result<int64_t> SteadyCounterClock::read()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

int64_t SteadyCounterClock::frequency()
{
    return 1'000'000'000;
}

} // namespace orvessa
