#pragma once

#include "common/result.h"
#include "transmit/ticktimer.h"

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
class PeriodicSender {
public:
    static constexpr int kStartInterval = 500;
    static constexpr int kMaxInterval = 32767;

    explicit PeriodicSender(TickTimer &timer) : m_timer(timer) {}

    // The state of a freshly loaded window: off, 500 ms, count 0.
    void reset();
    // Starts with the interval text; refuses, changing nothing, when the
    // text is no usable interval.
    Result<Done, IntervalProblem> start(std::string_view intervalText);
    void stop();
    // A usable text re-paces a running timer at once; any other keeps the interval.
    void intervalTextChanged(std::string_view text);
    // Counts one tick and returns the count as the window shows it.
    std::string countTick();

    bool isOn() const { return m_on; }
    int interval() const { return m_interval; }
    double sendCount() const { return m_sendCount; }

private:
    void pace();

    TickTimer &m_timer;
    bool m_on = false;
    int m_interval = kStartInterval;
    double m_sendCount = 0;
};

} // namespace orvessa
