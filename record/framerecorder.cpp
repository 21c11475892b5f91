/*
 * Turns each received line into one log entry until the limit is reached or a write fails. A line
 * is first judged, then the file is asked for room, and only then is the entry stamped, formatted
 * and checked as written. Either ending raises onEnd, after which further lines are ignored.
 */
#include "record/framerecorder.h"

#include "common/framerule.h"

namespace orvessa {

FrameRecorder::FrameRecorder(LogWriter &writer, RecordFile &file, const ElapsedStamp &stamp,
                             std::optional<uint64_t> limit)
    : m_writer(writer), m_file(file), m_stamp(stamp), m_limit(limit)
{
}

int64_t FrameRecorder::elapsedUs() const
{
    const int64_t freq = m_stamp.counterFreq();
    if (freq <= 0)
        return 0;
    // 128 bits, because the product with 1'000'000 would overflow 64 bits after about 2.5 hours of
    // a nanosecond counter. The division truncates: 25 counts at 10 MHz give 2 us.
    const __int128 counts = __int128(m_stamp.counterNow()) - m_stamp.counterStart();
    return int64_t(counts * 1'000'000 / freq);
}

void FrameRecorder::processCanLine(std::string_view line)
{
    if (m_failure || finished())
        return;
    const bool lines = m_writer.format() == LogFormat::Lines;
    FrameRecord frame;
    if (!lines) {
        const LineReading reading = readFrameLine(line);
        switch (reading.verdict) {
        case LineVerdict::NoFrame: ++m_counts.noFrames; return;
        case LineVerdict::ShortData: ++m_counts.shortData; return;
        // Such a frame is still written, so it counts here and in frames.
        case LineVerdict::NineCut: ++m_counts.nineCut; break;
        case LineVerdict::Frame: break;
        }
        static_cast<LineFrame &>(frame) = reading.frame;
    }
    const auto room = m_file.room();
    if (!room.ok())
        return fail(room.error());
    const int64_t elapsed = elapsedUs();
    if (lines) {
        m_writer.writeLine(line, secondsText(elapsed), *room.value());
    } else {
        frame.timeUs = m_originUs + elapsed;
        m_writer.writeFrame(frame, *room.value());
    }
    ++m_counts.frames;
    if (const Status written = m_file.written(); !written.ok())
        return fail(written.error());
    if (finished() && onEnd)
        onEnd();
}

void FrameRecorder::fail(const std::string &why)
{
    m_failure = why;
    if (onEnd)
        onEnd();
}

} // namespace orvessa
