#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace orvessa {

// Reads an open device on a thread of its own and keeps what it read until
// the window's thread takes it. The system's hand-over of bytes is costly
// (each read of a pseudo-terminal waits for its kernel worker); here that
// time is not the window's. It holds at most a set amount; past it the
// device's own buffer fills, and a pseudo-terminal then makes its writer
// wait.
//
// Once every byte that came has been read while they come slowly, it rests
// a few milliseconds, so a steady trickle gathers in the device's buffer
// and wakes the program as one larger chunk; while they come fast it reads
// without pause.
class PortReader {
public:
    static constexpr int kGatherMs = 20;
    // Far above any serial line (921600 baud brings 92,160 bytes a second),
    // far below what the program takes from a pseudo-terminal flat out.
    static constexpr double kSlowBytesPerSecond = 1e6;
    // Read in one go, more than a rest gathers at 921600 baud (1,843 bytes)
    // and about what a pseudo-terminal hands over at once: a flood.
    static constexpr size_t kFloodBytes = 4000;

    // news runs on the reader's thread, so it may only post: when bytes
    // come and when the device fails, unless earlier news was not yet taken.
    // Without a device (fd < 0) no thread runs.
    PortReader(int fd, size_t limit, std::function<void()> news);
    ~PortReader();
    PortReader(const PortReader &) = delete;
    PortReader &operator=(const PortReader &) = delete;

    // Ends the reading thread; what it read stays to be taken.
    void stop();
    // After stop(): reads what the device holds now, as far as the limit
    // allows, on the caller's thread.
    void readWhatWaits();

    size_t available() const;
    // The oldest bytes read, at most max of them.
    std::string take(size_t max);
    // The news posted has been received: the next bytes or failure post
    // news again. At most one news waits at a time, however fast bytes come.
    void newsTaken();
    // Set once the device failed: the system's error number, 0 for a hang-up.
    std::optional<int> failure() const;

private:
    void run();
    // Reads until the device is empty or the limit is reached; false once
    // the device failed or the reader is stopping.
    bool readAvailable(bool hungUp);
    size_t availableLocked() const;
    void append(const char *bytes, size_t n);
    void fail(int error);
    // Returns false when the reader is stopping.
    bool restIfSlow();

    // Set before the thread starts and never changed: read by both threads.
    const int m_fd;
    const size_t m_limit;
    const std::function<void()> m_news;
    int m_wakePipe[2] = {-1, -1};

    // Shared by the reading thread and the taker's: only under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // The reader appends to m_incoming; the taker cuts from m_ready and,
    // when that is used up, swaps the two, so no byte is moved twice.
    std::string m_incoming;
    std::string m_ready;
    size_t m_readyAt = 0;
    bool m_newsPending = false;
    bool m_stopping = false;
    std::optional<int> m_failure;

    // The reading thread's own pace keeping (after stop(), readWhatWaits()
    // on the taker's thread, with the reading thread ended).
    size_t m_readSinceEmpty = 0;
    std::chrono::steady_clock::time_point m_emptySince;

    // The taker's thread's: it starts and joins the reading thread.
    std::thread m_thread;
};

} // namespace orvessa
