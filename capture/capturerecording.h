#pragma once

#include "capture/capturestore.h"
#include "logs/logwriter.h"
#include "logs/recordfile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvessa {

// What went into a log file, and what the frame rule kept out of it.
struct WrittenCounts {
    uint64_t frames = 0;
    uint64_t nineCut = 0;   // length digit 9, written with DLC 8 and the first 8 bytes
    uint64_t shortData = 0; // data shorter than the length said: not written
};

// Writes one captured frame into `file`, or counts it as left out.
Status writeCaptured(LogWriter &writer, RecordFile &file, const CapturedFrame &captured, WrittenCounts &counts);

// A recording: the frames as they arrive, in one log format, into a file or
// a file cut into parts of a size. What gathers is written at least at each
// flush(); the first write that fails ends the recording, keeping all that
// was written before it.
class CaptureRecording {
public:
    // splitBytes 0: one file.
    CaptureRecording(std::string path, LogFormat format, uint64_t splitBytes);

    Status open();
    void write(const CapturedFrame &captured);
    Status flush();
    // Flushes and closes; the recording takes no frames after it.
    Status close();

    bool failed() const { return m_failure.has_value(); }
    const std::optional<std::string> &failure() const { return m_failure; }
    const WrittenCounts &counts() const { return m_counts; }
    const std::string &currentPath() const { return m_file.currentPath(); }
    uint64_t bytesWritten() const { return m_file.bytesWritten(); }
    int parts() const { return m_file.parts(); }

private:
    void fail(const Status &status);

    LogWriter m_writer;
    RecordFile m_file;
    WrittenCounts m_counts;
    std::optional<std::string> m_failure;
    bool m_closed = false;
};

} // namespace orvessa
