#include "lists/listsavejob.h"

namespace orvessa {

ListSaveJob::ListSaveJob(std::chrono::milliseconds progressInterval)
{
    m_progressTimer.setInterval(progressInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { emit progressed(progress()); });
}

ListSaveJob::~ListSaveJob()
{
    // What the thread posts to this object goes with it, unheard.
    if (m_thread.joinable())
        m_thread.join();
}

bool ListSaveJob::start(const ListSaver &saver, std::unique_ptr<ListSnapshot> list, const QDateTime &localNow)
{
    if (isRunning())
        return false;
    m_path = saver.filePath(localNow);
    m_total = list->count();
    m_written = 0;
    m_thread = std::thread([this, saver, localNow, list = std::move(list)]() mutable {
        const Result<Done, ListSaveError> saved = saver.save(*list, localNow, &m_written);
        // Let go of the blocks here, so a cleared list's file goes at once.
        list.reset();
        QMetaObject::invokeMethod(this, [this, saved] { onDone(saved); }, Qt::QueuedConnection);
    });
    m_progressTimer.start();
    return true;
}

SaveProgress ListSaveJob::progress() const
{
    return {m_path, m_written.load(std::memory_order_relaxed), m_total};
}

void ListSaveJob::onDone(const Result<Done, ListSaveError> &saved)
{
    m_thread.join();
    m_progressTimer.stop();
    SaveProgress done = progress();
    if (saved.ok())
        done.written = m_total;
    emit finished(done, saved);
}

} // namespace orvessa
