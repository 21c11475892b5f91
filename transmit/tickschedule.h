#pragma once

#include <chrono>
#include <cstdint>

namespace orvessa {

// The slots of a repeating timer, one every interval from its start. A wake
// at or after the next slot runs one tick and the next slot stays where the
// start put it, so a late tick does not shift the ones after it. When the
// program was busy for so long that a later slot has come too, that one
// slot is still owed and its tick runs right after; any slots before it are
// dropped. So a short stall (a repaint of the window) costs no tick, and a
// long one brings at most two ticks close together, never a burst.
class TickSchedule {
public:
    using Time = std::chrono::nanoseconds; // since any fixed origin

    void start(Time now, Time interval);
    void stop() { m_running = false; }
    bool isRunning() const { return m_running; }

    // When the next tick is due; meaningful while running.
    Time next() const { return m_next; }
    // Whether a tick is due at now. When it is, next() moves to the slot
    // after it, or to the latest slot already passed (then due at once), and
    // the slots in between count as dropped.
    bool wake(Time now);
    // Slots dropped since the last start.
    uint64_t dropped() const { return m_dropped; }

private:
    bool m_running = false;
    Time m_interval {};
    Time m_next {};
    uint64_t m_dropped = 0;
};

} // namespace orvessa
