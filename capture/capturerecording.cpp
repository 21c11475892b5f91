/*
 * Hands frames from the receiving thread to a writing thread that puts them into the log file.
 * write() only appends to m_incoming under the mutex; run() swaps that batch out and writes it
 * with the lock released. Between open() and the join in close(), the writer and the file belong
 * to the writing thread, so others see copies: atomic counters, and the path and failure under the
 * mutex. Flushes are matched by number through m_flushAsked and m_flushDone.
 */
#include "capture/capturerecording.h"

namespace orvessa {

namespace {

// Frames gathered before the thread is woken without a flush asked for.
constexpr size_t kWakeAt = 4096;

} // namespace

Status writeCaptured(LogWriter &writer, RecordFile &file, const CapturedFrame &captured, WrittenCounts &counts)
{
    // Left out before room is asked for, so a short frame does not touch the file. It is no error,
    // and the caller goes on.
    if (captured.verdict == LineVerdict::ShortData) {
        ++counts.shortData;
        return {};
    }
    const auto room = file.room();
    if (!room.ok())
        return Failure{room.error()};
    writer.writeFrame(captured.frame, *room.value());
    ++counts.frames;
    if (captured.verdict == LineVerdict::NineCut)
        ++counts.nineCut;
    return file.written();
}

CaptureRecording::CaptureRecording(std::string path, LogFormat format, uint64_t splitBytes)
    : m_writer(format), m_file(std::move(path), splitBytes, m_writer)
{
}

CaptureRecording::~CaptureRecording()
{
    (void)close();
}

Status CaptureRecording::open()
{
    const Status opened = m_file.open();
    noteFile();
    if (!opened.ok()) {
        m_failure = opened.error();
        m_failed = true;
        // Makes write() drop frames, and lets close() return this failure at once, as there is no
        // thread to join.
        m_closed = true;
        return opened;
    }
    m_thread = std::thread([this] { run(); });
    return opened;
}

void CaptureRecording::write(const CapturedFrame &captured)
{
    if (m_failed.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    m_incoming.push_back(captured);
    // The size passes this value once per batch, so the thread is notified once and not for every
    // frame after it. If it is busy then, nothing is lost: its wait condition tests for at least
    // kWakeAt.
    if (m_incoming.size() == kWakeAt)
        m_wake.notify_one();
}

void CaptureRecording::requestFlush()
{
    std::lock_guard lock(m_mutex);
    ++m_flushAsked;
    m_wake.notify_one();
}

Status CaptureRecording::flush()
{
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable())
        return m_failure ? Status(Failure{*m_failure}) : Status();
    // The caller's own number: if 4 flushes were asked for before, this one is 5, and a round that
    // finishes with m_flushDone at 5 or more covers it.
    const uint64_t asked = ++m_flushAsked;
    m_wake.notify_one();
    m_flushed.wait(lock, [&] { return m_flushDone >= asked || m_stop; });
    return m_failure ? Status(Failure{*m_failure}) : Status();
}

Status CaptureRecording::close()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed && !m_thread.joinable())
            return m_failure ? Status(Failure{*m_failure}) : Status();
        // Set together with m_stop under one lock, so no frame can be queued after the batch the
        // thread takes when it sees the stop.
        m_closed = true;
        m_stop = true;
        m_wake.notify_one();
    }
    if (m_thread.joinable())
        m_thread.join();
    // Read without the lock, as the writing thread has been joined. After a failure the file was
    // already closed by fail().
    if (m_failure)
        return Failure{*m_failure};
    const Status closed = m_file.close();
    m_bytes = m_file.bytesWritten();
    if (!closed.ok())
        fail(closed);
    return closed;
}

std::optional<std::string> CaptureRecording::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

WrittenCounts CaptureRecording::counts() const
{
    return {m_frames.load(), m_nineCut.load(), m_shortData.load()};
}

std::string CaptureRecording::currentPath() const
{
    std::lock_guard lock(m_mutex);
    return m_currentPath;
}

void CaptureRecording::noteFile()
{
    m_bytes = m_file.bytesWritten();
    std::lock_guard lock(m_mutex);
    m_currentPath = m_file.currentPath();
}

void CaptureRecording::run()
{
    std::vector<CapturedFrame> work;
    WrittenCounts counts;
    auto lastFlush = std::chrono::steady_clock::now();
    uint64_t lastAsked = 0;
    for (;;) {
        uint64_t asked = 0;
        bool stop = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_until(lock, lastFlush + kFlushInterval, [&] {
                return m_stop || m_flushAsked > m_flushDone || m_incoming.size() >= kWakeAt;
            });
            // Frames and flush number are taken under the same lock, so every frame queued before
            // a flush was asked for is in this batch or an earlier one.
            work.swap(m_incoming);
            asked = m_flushAsked;
            stop = m_stop;
        }
        if (!m_failed) {
            for (const CapturedFrame &captured : work) {
                if (const Status written = writeCaptured(m_writer, m_file, captured, counts); !written.ok()) {
                    fail(written);
                    break;
                }
            }
            // Published once per batch, each counter on its own, so counts() can lag behind the
            // file and briefly mix two batches.
            m_frames = counts.frames;
            m_nineCut = counts.nineCut;
            m_shortData = counts.shortData;
        }
        work.clear();
        const auto now = std::chrono::steady_clock::now();
        const bool flushNow = stop || asked > lastAsked || now - lastFlush >= kFlushInterval;
        lastAsked = asked;
        if (flushNow && !m_failed) {
            if (const Status flushed = m_file.flush(); !flushed.ok())
                fail(flushed);
            lastFlush = now;
        }
        noteFile();
        {
            std::lock_guard lock(m_mutex);
            m_flushDone = asked;
            m_flushed.notify_all();
        }
        if (stop)
            return;
    }
}

void CaptureRecording::fail(const Status &status)
{
    {
        std::lock_guard lock(m_mutex);
        // Only the first failure is kept, as the cause. m_failed is set after it, so whoever sees
        // failed() true finds the reason in failure().
        if (!m_failure)
            m_failure = status.error();
    }
    m_failed = true;
    // What reached the file stays there; the file is closed so it is whole.
    (void)m_file.close();
}

} // namespace orvessa
