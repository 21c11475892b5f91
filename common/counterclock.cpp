/*
 * Gives the steady clock's count in nanoseconds with the matching frequency, so a difference
 * divided by the frequency is seconds.
 */
#include "common/counterclock.h"

#include <chrono>

namespace orvessa {

bool SteadyCounterClock::read(int64_t &value)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    value = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return true;
}

int64_t SteadyCounterClock::frequency()
{
    return 1'000'000'000;
}

} // namespace orvessa
