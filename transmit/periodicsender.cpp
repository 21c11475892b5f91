#include "transmit/periodicsender.h"

#include "common/numbers.h"

#include <cstdio>

namespace orvessa {

IntervalReading readInterval(std::string_view text)
{
    if (text.find_first_not_of(' ') == std::string_view::npos)
        return {0, IntervalProblem::Empty};
    const auto value = strictReading(text);
    if (!value)
        return {0, IntervalProblem::NotANumber};
    const auto whole = strictWholeNumber(text);
    if (!whole || *whole > PeriodicSender::kMaxInterval)
        return {0, *value < 0 ? IntervalProblem::Negative : IntervalProblem::TooLarge};
    // A value such as -5 passes the upper limit above and is caught here.
    if (*whole < 0)
        return {0, IntervalProblem::Negative};
    return {int(*whole), std::nullopt};
}

std::string intervalProblemText(IntervalProblem problem)
{
    std::string why;
    switch (problem) {
    case IntervalProblem::Empty:
        why = "the interval is empty";
        break;
    case IntervalProblem::NotANumber:
        why = "the interval is not a number";
        break;
    case IntervalProblem::Negative:
        why = "the interval is negative";
        break;
    case IntervalProblem::TooLarge:
        why = "the interval is above 32767 ms";
        break;
    }
    return "Periodic sending was not started: " + why
        + ". Enter a whole number of milliseconds from 0 to 32767.";
}

PeriodicSender::PeriodicSender(TickTimer &timer, TickTimer &settleTimer)
    : m_timer(timer), m_settleTimer(settleTimer)
{
    m_settleTimer.onTick = [this] { settle(); };
}

PeriodicSender::~PeriodicSender()
{
    // The callback holds this object's address, so it must not stay behind on a timer that lives
    // longer.
    m_settleTimer.stop();
    m_settleTimer.onTick = nullptr;
}

void PeriodicSender::reset()
{
    // Stopping may apply a waiting text, so the starting values are set after it.
    stop();
    m_interval = kStartInterval;
    m_sendCount = 0;
}

Result<Done, IntervalProblem> PeriodicSender::start(std::string_view intervalText)
{
    const IntervalReading reading = readInterval(intervalText);
    if (reading.problem)
        return Failure{*reading.problem};
    // The text given here replaces a waiting one, which would otherwise settle later and overrule
    // it.
    m_settling = false;
    m_settleTimer.stop();
    m_interval = reading.ms;
    m_on = true;
    m_sendCount = 0;
    pace();
    return {};
}

// A text still settling applies at once now that nothing runs, as every
// change does while idle.
void PeriodicSender::stop()
{
    // Cleared before settle runs, so applyInterval cannot start the timer again through pace.
    m_on = false;
    m_timer.stop();
    settle();
}

void PeriodicSender::intervalTextChanged(std::string_view text)
{
    if (!m_on) {
        applyInterval(text);
        return;
    }
    m_settlingText = text;
    m_settling = true;
    m_settleTimer.start(kSettleMs);
}

void PeriodicSender::intervalTextCommitted(std::string_view text)
{
    if (!m_settling)
        return;
    m_settlingText = text;
    settle();
}

void PeriodicSender::settle()
{
    m_settleTimer.stop();
    if (!m_settling)
        return;
    m_settling = false;
    applyInterval(m_settlingText);
    if (settled)
        settled();
}

void PeriodicSender::applyInterval(std::string_view text)
{
    const IntervalReading reading = readInterval(text);
    // An unchanged value must not restart the timer, which would put off the tick already under
    // way.
    if (reading.problem || reading.ms == m_interval)
        return;
    m_interval = reading.ms;
    if (m_on)
        pace();
}

std::string PeriodicSender::countTick()
{
    m_sendCount += 1;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", m_sendCount);
    return text;
}

// A zero-interval timer would fire without pause; it stays on but silent.
void PeriodicSender::pace()
{
    if (m_on && m_interval > 0)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}

std::string periodicNotice(const PeriodicSender &sender, bool portOpen, std::string_view intervalText)
{
    if (!sender.isOn())
        return {};
    if (sender.interval() == 0)
        return "Interval 0 ms: periodic sending sends nothing";
    if (!portOpen)
        return "Port closed or paused: periodic sending sends nothing";
    if (!sender.isSettling() && readInterval(intervalText).problem)
        return "Interval \"" + std::string(intervalText) + "\" does not read: still sending every "
            + std::to_string(sender.interval()) + " ms";
    return {};
}

} // namespace orvessa
