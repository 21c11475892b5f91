#pragma once

#include "capture/capturestore.h"
#include "common/counterclock.h"
#include "common/elapsedstamp.h"

#include <cstdint>
#include <string_view>

namespace orvessa {

class CaptureRecording;

// Turns every frame line the port delivers and every frame the program
// sends into a frame with its absolute time (the wall clock at the port's
// opening plus the counter's time since then) and hands it to the capture
// and to a running recording. Lines that are no frames are left out. The
// opening is the stamps' origin, so a frame's time is the wall clock then
// plus the stamp a list shows for its line.
class FrameCapture {
public:
    FrameCapture(CounterClock &clock, const ElapsedStamp &stamp, const SpillSpace &space);

    // The port was opened, the stamps start from it; wallUs is the wall
    // clock now, in microseconds since 1970.
    void portOpened(int64_t wallUs);
    void lineReceived(std::string_view line, int64_t counterNow);
    void lineSent(std::string_view line);
    // The same for a line the frame rule has read already.
    void lineReceived(const LineReading &reading, int64_t counterNow);
    void lineSent(const LineReading &reading);

    CaptureStore &store() { return m_store; }
    // Frames go to `recording` too from now on; nullptr ends that.
    void setRecording(CaptureRecording *recording) { m_recording = recording; }

private:
    void take(const LineReading &reading, int64_t counter, Direction dir);

    CounterClock &m_clock;
    const ElapsedStamp &m_stamp;
    int64_t m_frequency = 1'000'000;
    int64_t m_countsPerUs = 0; // where the frequency is a whole number of counts a microsecond
    CaptureStore m_store;
    CaptureRecording *m_recording = nullptr;
    int64_t m_originWallUs = 0;
    int64_t m_originCounter = 0;
};

} // namespace orvessa
