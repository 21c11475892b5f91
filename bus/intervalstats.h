#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orvessa {

// Mean, minimum, maximum and population standard deviation of intervals
// in nanoseconds. The sums are kept about the first interval, so a jitter
// of microseconds on a period of seconds keeps its digits.
class IntervalStats {
public:
    void add(int64_t ns)
    {
        if (m_count == 0) {
            m_shift = ns;
            m_min = ns;
            m_max = ns;
        }
        const double d = double(ns - m_shift);
        m_sum += d;
        m_sumSquares += d * d;
        m_min = std::min(m_min, ns);
        m_max = std::max(m_max, ns);
        ++m_count;
    }

    uint64_t count() const { return m_count; }
    double meanNs() const { return m_count ? double(m_shift) + m_sum / double(m_count) : 0.0; }
    int64_t minNs() const { return m_min; }
    int64_t maxNs() const { return m_max; }
    double stdDevNs() const
    {
        if (m_count == 0)
            return 0.0;
        const double mean = m_sum / double(m_count);
        return std::sqrt(std::max(0.0, m_sumSquares / double(m_count) - mean * mean));
    }

private:
    uint64_t m_count = 0;
    int64_t m_shift = 0;
    double m_sum = 0.0;
    double m_sumSquares = 0.0;
    int64_t m_min = 0;
    int64_t m_max = 0;
};

} // namespace orvessa
