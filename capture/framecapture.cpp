/*
 * Both directions meet in take(), which turns a counter reading into wall-clock microseconds and
 * passes the frame to the store, then to a recording if one is set. The overloads for text only
 * parse the line and forward the reading. portOpened() fixes the two origins that later times are
 * measured from, so it must run after the stamp's counter start is set and before lines arrive.
 */
#include "capture/framecapture.h"

#include "capture/capturerecording.h"

namespace orvessa {

FrameCapture::FrameCapture(CounterClock &clock, const ElapsedStamp &stamp, const SpillSpace &space)
    : m_clock(clock), m_stamp(stamp), m_store(space)
{
    if (const int64_t f = m_clock.frequency(); f > 0)
        m_frequency = f;
    // 1,000,000,000 counts a second give 1000 here; 3,579,545 leaves 0, which sends take() to the
    // wide product.
    if (m_frequency % 1'000'000 == 0)
        m_countsPerUs = m_frequency / 1'000'000;
}

void FrameCapture::portOpened(int64_t wallUs)
{
    m_originCounter = m_stamp.counterStart();
    const Result<int64_t> read = m_clock.read();
    // A failed read counts as no delay, so wallUs itself becomes the origin's time.
    const int64_t now = read.ok() ? read.value() : m_originCounter;
    // The wall clock is read a little after the origin was taken.
    m_originWallUs = wallUs - int64_t(__int128(now - m_originCounter) * 1'000'000 / m_frequency);
}

void FrameCapture::lineReceived(std::string_view line, int64_t counterNow)
{
    lineReceived(readFrameLine(line), counterNow);
}

void FrameCapture::lineSent(std::string_view line)
{
    lineSent(readFrameLine(line));
}

void FrameCapture::lineReceived(const LineReading &reading, int64_t counterNow)
{
    take(reading, counterNow, Direction::Rx);
}

void FrameCapture::lineSent(const LineReading &reading)
{
    // A sent line brings no reading of its own; if this one fails, the frame gets the time of the
    // opening.
    const Result<int64_t> read = m_clock.read();
    take(reading, read.ok() ? read.value() : m_originCounter, Direction::Tx);
}

void FrameCapture::take(const LineReading &reading, int64_t counter, Direction dir)
{
    if (reading.verdict == LineVerdict::NoFrame)
        return;
    CapturedFrame captured;
    static_cast<LineFrame &>(captured.frame) = reading.frame;
    // Drops the identifier and any bytes already read; time and direction are set after this, so
    // they survive the reset.
    if (reading.verdict == LineVerdict::ShortData)
        captured.frame = FrameRecord{};
    // A counter of whole counts a microsecond divides without the wide product, to the same result.
    const int64_t ticks = counter - m_originCounter;
    const int64_t elapsed = m_countsPerUs ? ticks / m_countsPerUs : int64_t(__int128(ticks) * 1'000'000 / m_frequency);
    captured.frame.timeUs = m_originWallUs + int64_t(elapsed);
    captured.frame.dir = dir;
    captured.verdict = reading.verdict;
    m_store.add(captured);
    if (m_recording)
        m_recording->write(captured);
}

} // namespace orvessa
