#pragma once

#include "common/counterclock.h"

#include <cstdint>
#include <string>

namespace orvessa {

// Shown instead of seconds while no counter origin has been taken (the port
// was never opened with the open button, or the counter is not supported).
inline constexpr const char *kNoOriginStamp = "n/a";

// (now - start) / freq seconds as "0.000000": at least one digit before the
// decimal separator, six after it, rounded half away from zero.
std::string formatElapsed(int64_t counterNow, int64_t counterStart, int64_t counterFreq,
                          char decimalPoint);

// The time since the port was opened, shared by the list items and the grid.
class ElapsedStamp {
public:
    ElapsedStamp(CounterClock &clock, char decimalPoint) : m_clock(clock), m_decimalPoint(decimalPoint) {}

    // Reads the counter into counterNow and forms the text. A failed reading
    // keeps the earlier counterNow.
    std::string take();

    CounterClock &clock() { return m_clock; }
    int64_t counterNow() const { return m_counterNow; }
    int64_t counterStart() const { return m_counterStart; }
    int64_t counterFreq() const { return m_counterFreq; }
    void setCounterStart(int64_t value) { m_counterStart = value; }
    void setCounterFreq(int64_t value) { m_counterFreq = value; }
    char decimalPoint() const { return m_decimalPoint; }

private:
    CounterClock &m_clock;
    char m_decimalPoint = '.';
    int64_t m_counterNow = 0;
    int64_t m_counterStart = 0;
    int64_t m_counterFreq = 0;
};

} // namespace orvessa
