#pragma once

#include "capture/capturerecording.h"
#include "capture/capturestore.h"
#include "dbc/dbcdatabase.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace orvessa {

// Writes the frames of a capture into a log file of one format; `done`
// counts the frames read so far, for another thread to show. Given a
// database, the file holds the frames' decoded signals instead, the rows
// the recorder's signals format writes; one without a message makes no
// file. Nothing may change the database while this runs.
Result<WrittenCounts> exportCapture(const CaptureSnapshot &capture, LogFormat format, const std::string &path,
                                    std::atomic<uint64_t> &done, const DbcDatabase *signalDatabase = nullptr);

// Why the signals cannot be exported by these DBC files, key words first:
// none is loaded, or none gave a message. Nothing when they can.
std::optional<std::string> signalExportRefusal(const DbcDatabase &database);

// How far an export has come.
struct ExportProgress {
    std::string path;
    uint64_t read = 0;
    uint64_t total = 0;
    bool decoded = false; // the signals format
};

// Exports a capture snapshot on a thread of its own, one export at a time,
// so that the window goes on receiving and drawing meanwhile. It hears how
// far the export has come while it runs and how it ended.
class CaptureExportJob : public QObject {
public:
    static constexpr std::chrono::milliseconds kProgressInterval{250};

    explicit CaptureExportJob(std::chrono::milliseconds progressInterval = kProgressInterval);
    // Lets a running export finish, so the file is whole.
    ~CaptureExportJob() override;

    std::function<void(const ExportProgress &)> progressed;
    std::function<void(const ExportProgress &, const Result<WrittenCounts> &)> finished;

    // False, with nothing done, while an export still runs. With a
    // database the signals are exported, decoded by it: the job keeps it
    // as it was handed in, whatever files are loaded meanwhile.
    bool start(CaptureSnapshot capture, LogFormat format, const std::string &path,
               std::optional<DbcDatabase> signalDatabase = std::nullopt);
    bool isRunning() const { return m_thread.joinable(); }
    ExportProgress progress() const { return {m_path, m_read.load(), m_total, m_decoded}; }

private:
    void onDone(const Result<WrittenCounts> &written);

    QTimer m_progressTimer;
    std::thread m_thread;
    std::string m_path;
    uint64_t m_total = 0;
    bool m_decoded = false;
    std::atomic<uint64_t> m_read{0};
};

} // namespace orvessa
