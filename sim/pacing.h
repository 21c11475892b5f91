#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvessa::sim {

using SimClock = std::chrono::steady_clock;

// When traffic lines are due at a steady rate: line k at start + k / rate,
// so jitter in sending does not change the average. After a stall longer
// than kMaxLag (nobody read the line) the schedule starts afresh from the
// line sent late instead of sending the missed lines in one burst.
class RateSchedule {
public:
    static constexpr std::chrono::milliseconds kMaxLag {100};

    // perSecond 0 sends nothing; infinity sends each line as soon as it can.
    explicit RateSchedule(double perSecond) : m_rate(perSecond) {}

    void start(SimClock::time_point now);
    // When the next line is due; nullopt when the rate is 0.
    std::optional<SimClock::time_point> due() const;
    // Counts the line that was due as sent at now.
    void advance(SimClock::time_point now);

private:
    SimClock::time_point dueOf(uint64_t index) const;

    double m_rate = 0;
    SimClock::time_point m_origin {};
    uint64_t m_index = 0;
};

// Paces bytes as a serial line at a given baud rate would carry them: a byte
// is delivered once its bits have gone over the wire. Time that the wire
// stood idle is no credit for a later burst.
class WirePacer {
public:
    // baud 0 means no pacing. 8N1 takes 10 bits per byte.
    explicit WirePacer(uint32_t baud, uint32_t bitsPerByte = 10);

    bool paced() const { return m_nsPerByte > 0; }
    // Bytes became ready at now; if the wire was idle, it starts carrying them now.
    void wake(SimClock::time_point now);
    // How many more bytes the wire has carried by now (SIZE_MAX unpaced).
    size_t allowance(SimClock::time_point now) const;
    // Counts n bytes as handed over.
    void take(size_t n) { m_bytes += n; }
    // When the next byte will have been carried.
    SimClock::time_point nextByteAt() const;

private:
    SimClock::time_point at(uint64_t bytes) const;

    double m_nsPerByte = 0;
    SimClock::time_point m_epoch {};
    uint64_t m_bytes = 0;
};

} // namespace orvessa::sim
