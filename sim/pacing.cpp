/*
 * Works out when lines are due and how many bytes a wire could have carried; it neither sleeps nor
 * sends. Both classes compute times from an origin and a count, so rounding errors don't add up.
 */
#include "sim/pacing.h"

#include <cmath>
#include <limits>

namespace orvessa::sim {

void RateSchedule::start(SimClock::time_point now)
{
    m_origin = now;
    m_index = 0;
}

SimClock::time_point RateSchedule::dueOf(uint64_t index) const
{
    if (std::isinf(m_rate))
        return m_origin;
    const double ns = double(index) * 1e9 / m_rate;
    return m_origin + std::chrono::nanoseconds(int64_t(std::ceil(ns)));
}

std::optional<SimClock::time_point> RateSchedule::due() const
{
    if (m_rate <= 0)
        return std::nullopt;
    return dueOf(m_index);
}

void RateSchedule::advance(SimClock::time_point now)
{
    if (!std::isinf(m_rate) && now - dueOf(m_index) > kMaxLag) {
        m_origin = now;
        m_index = 1;
        return;
    }
    ++m_index;
}

WirePacer::WirePacer(uint32_t baud, uint32_t bitsPerByte)
    : m_nsPerByte(baud == 0 ? 0.0 : 1e9 * bitsPerByte / baud)
{
}

SimClock::time_point WirePacer::at(uint64_t bytes) const
{
    return m_epoch + std::chrono::nanoseconds(int64_t(std::ceil(double(bytes) * m_nsPerByte)));
}

void WirePacer::wake(SimClock::time_point now)
{
    // While the last byte taken is still on the wire, the epoch must stay, or that byte's
    // remaining time would be lost.
    if (paced() && at(m_bytes) <= now) {
        m_epoch = now;
        m_bytes = 0;
    }
}

size_t WirePacer::allowance(SimClock::time_point now) const
{
    if (!paced())
        return std::numeric_limits<size_t>::max();
    if (now <= m_epoch)
        return 0;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_epoch).count();
    // The small bias keeps rounding from holding back a byte that is due.
    const auto carried = uint64_t(double(ns) / m_nsPerByte + 1e-9);
    return carried > m_bytes ? size_t(carried - m_bytes) : 0;
}

SimClock::time_point WirePacer::nextByteAt() const
{
    return at(m_bytes + 1);
}

} // namespace orvessa::sim
