/*
 * Polls for a lost port's device and opens the port again. begin() records the loss and starts the
 * timer if the device can come back; each tick then runs look(), which retries until an opening
 * succeeds or stop() ends the watch. The loss time kept by begin() gives the length of the
 * absence.
 */
#include "serial/returnwatch.h"

#include <algorithm>
#include <cstdio>

namespace orvessa {

namespace {

std::string timeOfDay(const QDateTime &when)
{
    return when.toString(QStringLiteral("HH:mm:ss")).toStdString();
}

} // namespace

std::string awayText(int64_t ms)
{
    char text[48];
    // Negative spans, as after the clock was set back, count as 0. Rounding before choosing the
    // unit avoids "60.0 s": 59,950 ms gives 600 tenths, so it reads "1 min 0 s".
    const int64_t tenths = (std::max<int64_t>(ms, 0) + 50) / 100;
    const int64_t seconds = (std::max<int64_t>(ms, 0) + 500) / 1000;
    if (tenths < 600)
        std::snprintf(text, sizeof text, "%lld.%lld s", (long long)(tenths / 10), (long long)(tenths % 10));
    else if (seconds < 3600)
        std::snprintf(text, sizeof text, "%lld min %lld s", (long long)(seconds / 60), (long long)(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld h %lld min", (long long)(seconds / 3600),
                      (long long)(seconds % 3600 / 60));
    return text;
}

ReturnWatch::ReturnWatch(CommControl &comm, TickTimer &timer, WallClock &clock, NoticePanel &notices)
    : m_comm(comm), m_timer(timer), m_clock(clock), m_notices(notices)
{
    m_timer.onTick = [this] { look(); };
}

ReturnWatch::~ReturnWatch()
{
    m_timer.stop();
    // The callback holds this, and the timer is not owned here.
    m_timer.onTick = nullptr;
}

bool ReturnWatch::begin(const std::string &reason)
{
    m_lostAt = m_clock.now();
    m_lastFailure.clear();
    m_notices.record(portName() + " lost at " + timeOfDay(m_lostAt) + " (" + reason + ")");
    m_watching = m_comm.deviceCanComeBack();
    if (m_watching)
        m_timer.start(kLookMs);
    return m_watching;
}

void ReturnWatch::stop()
{
    m_watching = false;
    m_timer.stop();
}

void ReturnWatch::look()
{
    // deviceBack() comes last because its yes can count as a try.
    if (!m_watching || m_comm.isOpen() || !m_comm.deviceBack())
        return;
    const Status opened = m_comm.open();
    const QDateTime now = m_clock.now();
    if (!opened.ok()) {
        // Told once per reason, not at every look.
        if (opened.error() != m_lastFailure) {
            m_lastFailure = opened.error();
            m_notices.record(portName() + " back at " + timeOfDay(now) + " but not opened, still trying: "
                          + opened.error());
        }
        return;
    }
    // Stopped before onBack, so the handler already finds the watch ended.
    stop();
    m_notices.record(portName() + " back at " + timeOfDay(now) + " after " + awayText(m_lostAt.msecsTo(now)));
    if (onBack)
        onBack();
}

std::string ReturnWatch::portName() const
{
    return "COM " + std::to_string(m_comm.commPort());
}

} // namespace orvessa
