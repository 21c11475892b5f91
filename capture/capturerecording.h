#pragma once

#include "capture/capturestore.h"
#include "logs/logwriter.h"
#include "logs/recordfile.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvessa {

// What went into a log file, and what the frame rule kept out of it.
struct WrittenCounts {
    uint64_t frames = 0;
    uint64_t nineCut = 0;   // length digit 9, written with DLC 8 and the first 8 bytes
    uint64_t shortData = 0; // data shorter than the length said: not written
    uint64_t signalRows = 0; // in the signals format: the rows the frames gave
};

// Writes one captured frame into `file`, or counts it as left out.
Status writeCaptured(LogWriter &writer, RecordFile &file, const CapturedFrame &captured, WrittenCounts &counts);

// A recording: the frames as they arrive, in one log format, into a file or
// a file cut into parts of a size. The frames are handed to a thread of its
// own that writes them, so a slow disk never holds up the thread that
// receives; it writes everything out at least once a second. The first
// write that fails ends the recording, keeping all that was written before.
class CaptureRecording {
public:
    static constexpr std::chrono::milliseconds kFlushInterval{1000};

    // splitBytes 0: one file.
    CaptureRecording(std::string path, LogFormat format, uint64_t splitBytes);
    // Closes, as close() does.
    ~CaptureRecording();
    CaptureRecording(const CaptureRecording &) = delete;
    CaptureRecording &operator=(const CaptureRecording &) = delete;

    // Opens the file and starts the writing thread.
    Status open();
    // Takes a frame for writing; costs the caller no disk access.
    void write(const CapturedFrame &captured);
    // Asks for what was taken to be written out now, without waiting.
    void requestFlush();
    // Waits until every frame taken so far is written out.
    Status flush();
    // Writes out what was taken, closes the file and ends the thread; the
    // recording takes no frames after it.
    Status close();

    bool failed() const { return m_failed.load(); }
    std::optional<std::string> failure() const;
    WrittenCounts counts() const;
    std::string currentPath() const;
    uint64_t bytesWritten() const { return m_bytes.load(); }

private:
    void run();
    void fail(const Status &status);
    void noteFile();

    LogWriter m_writer;
    RecordFile m_file;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_flushed;
    std::vector<CapturedFrame> m_incoming;
    uint64_t m_flushAsked = 0;
    uint64_t m_flushDone = 0;
    bool m_stop = false;
    bool m_closed = false;
    std::optional<std::string> m_failure;
    std::string m_currentPath;
    std::atomic<bool> m_failed{false};
    std::atomic<uint64_t> m_bytes{0};
    std::atomic<uint64_t> m_frames{0};
    std::atomic<uint64_t> m_nineCut{0};
    std::atomic<uint64_t> m_shortData{0};
};

} // namespace orvessa
