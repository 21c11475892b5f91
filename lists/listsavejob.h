#pragma once

#include "lists/listsaver.h"
#include "lists/listsnapshot.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace orvessa {

// How a save ended.
using ListSaveOutcome = Result<Done, ListSaveError>;

// How far a save has come.
struct SaveProgress {
    QString path;
    uint64_t written = 0;
    uint64_t total = 0;
};

// Saves a list snapshot on a thread of its own, one save at a time, so that
// the thread that starts it goes on receiving. That thread hears how far
// the save has come while it runs and how it ended.
class ListSaveJob : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kProgressInterval{250};

    explicit ListSaveJob(std::chrono::milliseconds progressInterval = kProgressInterval);
    // Lets a running save finish: the user asked for that file.
    ~ListSaveJob() override;

    // Starts saving `list` as `saver` does into the file named after
    // `localNow`; false, with nothing else done, while a save still runs.
    bool start(const ListSaver &saver, std::unique_ptr<ListSnapshot> list, const QDateTime &localNow);
    // Until `finished` has been called.
    bool isRunning() const { return m_thread.joinable(); }
    SaveProgress progress() const;

signals:
    // Every progress interval while a save runs.
    void progressed(const SaveProgress &progress);
    // Once a save has ended, how far it came and how it ended.
    void finished(const SaveProgress &progress, const ListSaveOutcome &saved);

private:
    void onDone(const Result<Done, ListSaveError> &saved);

    QTimer m_progressTimer;
    std::thread m_thread;
    QString m_path;
    uint64_t m_total = 0;
    std::atomic<uint64_t> m_written{0};
};

} // namespace orvessa
