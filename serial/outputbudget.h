#pragma once

#include "serial/linesettings.h"

#include <cstddef>
#include <cstdint>

namespace orvessa {

// How much output the line may be given. What was handed to the device is
// worked off at the configured rate; a new text joins only while the line's
// unsent output, the new text included, stays within a quarter second of
// the line (at least kFloorBytes). A text longer than that is taken only
// by an idle line, so any text can go out, one at a time.
class OutputBudget {
public:
    static constexpr double kQueueSeconds = 0.25;
    // Two extended frames, so a slow line never idles between ticks.
    static constexpr size_t kFloorBytes = 64;

    explicit OutputBudget(const LineSettings &settings = {}) { setSettings(settings); }

    void setSettings(const LineSettings &settings);
    // Characters per second: a start bit, the data bits, the parity bit and the stop bits each.
    double bytesPerSecond() const { return m_bytesPerSecond; }
    size_t bound() const { return m_bound; }

    // bytes went to the device at nowNs (a steady clock in nanoseconds).
    void handedOver(size_t bytes, int64_t nowNs);
    // What the line cannot have carried yet of what it was handed.
    size_t backlog(int64_t nowNs) const;
    // Whether a text of bytes may join now, given what is known to wait
    // besides (the driver's own count and the program's): the larger of
    // that and the backlog counts as the line's unsent output.
    bool admits(size_t bytes, size_t waiting, int64_t nowNs) const;
    // The time the line needs for bytes, rounded up to whole milliseconds.
    int64_t lineTimeMs(size_t bytes) const;
    // A line just opened or closed carries nothing.
    void reset() { m_idleAtNs = 0; }

private:
    double m_bytesPerSecond = 0;
    size_t m_bound = kFloorBytes;
    int64_t m_idleAtNs = 0; // when the line will have carried everything handed over
};

} // namespace orvessa
