/*
 * Works out tick deadlines from the times passed in, reading no clock itself.
 */
#include "transmit/tickschedule.h"

namespace orvessa {

void TickSchedule::start(Time now, Time interval)
{
    m_running = interval > Time::zero();
    m_interval = interval;
    m_next = now + interval;
    m_dropped = 0;
}

bool TickSchedule::wake(Time now)
{
    if (!m_running || now < m_next)
        return false;
    // With interval 10, next 100 and now 135, passed is 3: two slots drop and next becomes 130.
    const int64_t passed = (now - m_next) / m_interval;
    if (passed == 0) {
        m_next += m_interval;
        return true;
    }
    m_dropped += uint64_t(passed - 1);
    m_next += passed * m_interval;
    return true;
}

} // namespace orvessa
