#include "transmit/logreadjob.h"

#include <QFile>

#include <algorithm>
#include <atomic>

namespace orvessa {

namespace {

// The file's bytes: mapped where the system allows, so a file of gigabytes
// is not copied into memory first; read whole otherwise.
struct FileBytes {
    QFile file;
    QByteArray copy;
    std::string_view view;
};

Status openBytes(const std::string &path, FileBytes &bytes, std::atomic<uint64_t> &total)
{
    bytes.file.setFileName(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!bytes.file.open(QIODevice::ReadOnly))
        return Failure{bytes.file.errorString().toStdString()};
    total = uint64_t(std::max<qint64>(0, bytes.file.size()));
    if (bytes.file.size() > 0) {
        if (uchar *mapped = bytes.file.map(0, bytes.file.size())) {
            bytes.view = std::string_view(reinterpret_cast<const char *>(mapped), size_t(bytes.file.size()));
            return {};
        }
    }
    // Files the system cannot map (a pipe, a file of no size that grows) are read whole.
    bytes.copy = bytes.file.readAll();
    if (bytes.file.error() != QFileDevice::NoError)
        return Failure{bytes.file.errorString().toStdString()};
    total = uint64_t(bytes.copy.size());
    bytes.view = std::string_view(bytes.copy.constData(), size_t(bytes.copy.size()));
    return {};
}

} // namespace

LogReadJob::LogReadJob(std::chrono::milliseconds progressInterval)
{
    m_progressTimer.setInterval(progressInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        if (progressed)
            progressed(progress());
    });
}

LogReadJob::~LogReadJob()
{
    // What the thread posts to this object goes with it, unheard.
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

LogReadProgress LogReadJob::progress() const
{
    if (!m_watch)
        return {};
    return {m_watch->bytesRead.load(std::memory_order_relaxed), m_total->load(std::memory_order_relaxed)};
}

void LogReadJob::cancel()
{
    if (m_watch)
        m_watch->cancelled = true;
}

bool LogReadJob::start(const std::string &path)
{
    if (isRunning())
        return false;
    m_watch = std::make_shared<ReadWatch>();
    m_total = std::make_shared<std::atomic<uint64_t>>(0);
    m_thread = std::thread([this, path, watch = m_watch, total = m_total] {
        auto content = std::make_shared<LogContent>();
        FileBytes bytes;
        const Status opened = openBytes(path, bytes, *total);
        if (opened.ok())
            *content = readLog(bytes.view, ListOrder::ByStamps, watch.get());
        QMetaObject::invokeMethod(this, [this, opened, content] { onDone(opened, content); }, Qt::QueuedConnection);
    });
    m_progressTimer.start();
    return true;
}

void LogReadJob::onDone(const Status &opened, std::shared_ptr<LogContent> content)
{
    m_thread.join();
    m_progressTimer.stop();
    if (finished)
        finished(opened, *content);
}

} // namespace orvessa
