#pragma once

#include "common/ticktimer.h"
#include "transmit/tickschedule.h"

#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace orvessa {

// The tick timer of the running program. It keeps its own schedule and
// wakes at each slot through a kernel timer with nanosecond deadlines, so an
// interval of 1 ms gives 1000 ticks a second: the event loop's own timers
// round every wait up to whole milliseconds and restart late ones from now.
class QtTickTimer final : public TickTimer {
public:
    QtTickTimer();
    ~QtTickTimer() override;
    QtTickTimer(const QtTickTimer &) = delete;
    QtTickTimer &operator=(const QtTickTimer &) = delete;

    void start(int intervalMs) override;
    void stop() override;

    // Slots dropped since the last start because the program was busy.
    uint64_t dropped() const { return m_schedule.dropped(); }

private:
    void arm();
    void onWake();

    TickSchedule m_schedule;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_fallback; // where no kernel timer could be had
};

} // namespace orvessa
