#pragma once

#include "common/result.h"
#include "logs/logreader.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace orvessa {

// How far the reading of a log file has come.
struct LogReadProgress {
    uint64_t bytesRead = 0;
    uint64_t total = 0;
};

// Reads a log file on a thread of its own, one file at a time: a log of
// millions of frames takes seconds to read, and meanwhile the window goes
// on receiving and drawing. A reading can be called off; the job's end
// calls off a reading still running and waits for its thread.
class LogReadJob : public QObject {
public:
    static constexpr std::chrono::milliseconds kProgressInterval{250};

    explicit LogReadJob(std::chrono::milliseconds progressInterval = kProgressInterval);
    ~LogReadJob() override;

    std::function<void(const LogReadProgress &)> progressed;
    // Whether the file could be opened and read, and what it held; the
    // frames may be moved out. A called-off reading ends with no frames
    // and the error kReadCalledOff.
    std::function<void(const Status &opened, LogContent &content)> finished;

    // False, with nothing done, while a reading still runs.
    bool start(const std::string &path);
    void cancel();
    bool isRunning() const { return m_thread.joinable(); }
    LogReadProgress progress() const;

private:
    void onDone(const Status &opened, std::shared_ptr<LogContent> content);

    QTimer m_progressTimer;
    std::thread m_thread;
    // Made anew for each reading, so a called-off one cannot stop the next.
    std::shared_ptr<ReadWatch> m_watch;
    std::shared_ptr<std::atomic<uint64_t>> m_total;
};

} // namespace orvessa
