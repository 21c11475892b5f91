/*
 * Writes a capture snapshot into one log file, as frames or, given a DBC database, as decoded
 * signal rows. The job runs exportCapture on its own thread and follows it through the atomic
 * m_read, which a timer reports while the export lasts. The result comes back as a queued call to
 * onDone, so the thread the job lives on needs a running event loop. The worker stays joinable
 * until onDone joins it, and that is what keeps a second export from starting.
 */
#include "capture/captureexport.h"

#include "capture/signalrows.h"

namespace orvessa {

std::optional<std::string> signalExportRefusal(const DbcDatabase &database)
{
    if (database.messageCount() > 0)
        return std::nullopt;
    // The Notice panel may show only the first words: the cause and the outcome go there.
    if (database.files().empty())
        return "No DBC file loaded: nothing exported; there are no signals to decode, load one with DBC… first";
    return "No DBC message loaded: nothing exported; the DBC files loaded describe none";
}

Result<WrittenCounts> exportCapture(const CaptureSnapshot &capture, LogFormat format, const std::string &path,
                                    std::atomic<uint64_t> &done, const DbcDatabase *signalDatabase)
{
    // Declared before the writer, which is handed its address, so that it is destroyed after the
    // writer.
    std::optional<SignalRows> rows;
    if (signalDatabase) {
        // An empty file would look like a capture without signals.
        if (const auto refused = signalExportRefusal(*signalDatabase))
            return Failure{*refused};
        rows.emplace(*signalDatabase);
    }
    LogWriter writer(format);
    if (rows)
        writer.setRows(&*rows);
    RecordFile file(path, 0, writer);
    if (const Status opened = file.open(); !opened.ok())
        return Failure{opened.error()};
    WrittenCounts counts;
    // The callback can only return a bool, so a write error is kept here until the reading has
    // ended.
    Status failed;
    uint64_t read = 0;
    const Status readAll = capture.forEach([&](const CapturedFrame &captured) {
        if (const Status written = writeCaptured(writer, file, captured, counts); !written.ok()) {
            failed = written;
            return false;
        }
        // True at every 4096th frame (4096, 8192 and so on); the store after the loop brings in
        // the remainder.
        if ((++read & 0xFFF) == 0)
            done.store(read, std::memory_order_relaxed);
        return true;
    });
    done.store(read, std::memory_order_relaxed);
    const Status closed = file.close();
    // The file is closed by now whatever happened. A write error is reported ahead of the other
    // two, as it is what ended the reading early.
    if (!failed.ok())
        return Failure{failed.error()};
    if (!readAll.ok())
        return Failure{"reading the capture back failed: " + readAll.error()};
    if (!closed.ok())
        return Failure{closed.error()};
    if (rows)
        counts.signalRows = rows->rows();
    return counts;
}

CaptureExportJob::CaptureExportJob(std::chrono::milliseconds progressInterval)
{
    m_progressTimer.setInterval(progressInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        if (progressed)
            progressed(progress());
    });
}

CaptureExportJob::~CaptureExportJob()
{
    // What the thread posts to this object goes with it, unheard.
    if (m_thread.joinable())
        m_thread.join();
}

bool CaptureExportJob::start(CaptureSnapshot capture, LogFormat format, const std::string &path,
                             std::optional<DbcDatabase> signalDatabase)
{
    if (isRunning())
        return false;
    m_path = path;
    m_total = capture.count();
    m_read = 0;
    m_decoded = signalDatabase.has_value();
    // The thread owns its database: the window's may take another file meanwhile.
    m_thread = std::thread([this, format, path, capture = std::move(capture),
                            database = std::move(signalDatabase)]() mutable {
        const Result<WrittenCounts> written
            = exportCapture(capture, format, path, m_read, database ? &*database : nullptr);
        // Let go of the blocks here, so a cleared capture's file goes at once.
        capture = CaptureSnapshot();
        QMetaObject::invokeMethod(this, [this, written] { onDone(written); }, Qt::QueuedConnection);
    });
    m_progressTimer.start();
    return true;
}

void CaptureExportJob::onDone(const Result<WrittenCounts> &written)
{
    // Posting this call was the thread's last step, so the join is short. It comes before finished
    // because start() refuses while the thread is joinable, and a handler may want to start the
    // next export.
    m_thread.join();
    m_progressTimer.stop();
    ExportProgress done = progress();
    if (written.ok())
        done.read = m_total;
    if (finished)
        finished(done, written);
}

} // namespace orvessa
