#pragma once

#include "common/result.h"
#include "common/ticktimer.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

enum class IntervalProblem { Empty, NotANumber, Negative, TooLarge };

// The interval text read as whole milliseconds from 0 to 32767, or why not.
struct IntervalReading {
    int ms = 0;
    std::optional<IntervalProblem> problem;
};
IntervalReading readInterval(std::string_view text);

// Why periodic sending cannot start, in words for a message box.
std::string intervalProblemText(IntervalProblem problem);

// Periodic sending: the interval, whether the timer is on, and the count of
// ticks since the last start. An interval of 0 keeps the timer on without ticks.
// While the timer runs, an edited interval waits until its text has settled,
// so the keystrokes on the way to "1000" never pace the bus at 1 or 10 ms.
class PeriodicSender {
public:
    static constexpr int kStartInterval = 500;
    static constexpr int kMaxInterval = 32767;
    // How long the interval text must stay unchanged before it applies.
    static constexpr int kSettleMs = 500;

    // settleTimer measures how long the text has stayed unchanged.
    PeriodicSender(TickTimer &timer, TickTimer &settleTimer);
    ~PeriodicSender();
    PeriodicSender(const PeriodicSender &) = delete;
    PeriodicSender &operator=(const PeriodicSender &) = delete;

    // The state of a freshly loaded window: off, 500 ms, count 0.
    void reset();
    // Starts with the interval text; refuses, changing nothing, when the
    // text is no usable interval.
    Result<Done, IntervalProblem> start(std::string_view intervalText);
    void stop();
    // A usable text sets the interval, re-pacing a running timer with it;
    // any other text keeps the interval. While the timer runs this waits
    // until the text has not changed for kSettleMs.
    void intervalTextChanged(std::string_view text);
    // Enter in the interval field, or leaving it: a waiting text applies now.
    void intervalTextCommitted(std::string_view text);
    // Counts one tick and returns the count as the window shows it.
    std::string countTick();

    // Told when a waiting interval text has settled, applied or not.
    std::function<void()> settled;

    bool isOn() const { return m_on; }
    // An edited interval text is waiting to settle.
    bool isSettling() const { return m_settling; }
    int interval() const { return m_interval; }
    double sendCount() const { return m_sendCount; }

private:
    void applyInterval(std::string_view text);
    void settle();
    void pace();

    TickTimer &m_timer;
    TickTimer &m_settleTimer;
    std::string m_settlingText;
    bool m_settling = false;
    bool m_on = false;
    int m_interval = kStartInterval;
    double m_sendCount = 0;
};

// Why periodic sending that is on sends nothing, or not at the pace the
// interval box shows, in words for the Notice panel; empty when it sends as
// the box says. A text still settling is not judged yet.
std::string periodicNotice(const PeriodicSender &sender, bool portOpen, std::string_view intervalText);

} // namespace orvessa
