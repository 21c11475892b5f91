#pragma once

#include "common/elapsedstamp.h"
#include "logs/logwriter.h"
#include "receive/linesink.h"
#include "logs/recordfile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvessa {

// Takes each received line from the line assembler and writes it to the
// recording: as a frame in the log formats (the frame rule decides what is
// one), as the line itself in the lines format. Its time is the wall clock
// at the port's opening plus the line's stamp.
class FrameRecorder final : public LineSink {
public:
    struct Counts {
        uint64_t frames = 0;   // frames written (lines, in the lines format)
        uint64_t noFrames = 0; // lines that were no frames, not written
        uint64_t nineCut = 0;  // length digit 9, written with 8 bytes
        uint64_t shortData = 0; // data ending before the length says, not written
    };

    // limit: how many frames to write at most.
    FrameRecorder(LogWriter &writer, RecordFile &file, const ElapsedStamp &stamp, std::optional<uint64_t> limit);

    // The wall clock, in microseconds since 1970, when the counter stood at the stamp's origin.
    void setOrigin(int64_t wallUs) { m_originUs = wallUs; }
    void processCanLine(std::string_view line) override;

    const Counts &counts() const { return m_counts; }
    bool finished() const { return m_limit && m_counts.frames >= *m_limit; }
    // The first write that failed; nothing more is written after it.
    const std::optional<std::string> &failure() const { return m_failure; }

    // Raised once, when the limit is reached or a write failed.
    std::function<void()> onEnd;

private:
    int64_t elapsedUs() const;
    void fail(const std::string &why);

    LogWriter &m_writer;
    RecordFile &m_file;
    const ElapsedStamp &m_stamp;
    std::optional<uint64_t> m_limit;
    int64_t m_originUs = 0;
    Counts m_counts;
    std::optional<std::string> m_failure;
};

} // namespace orvessa
