/*
 * Turns a list snapshot into a text file by gathering quoted lines in a buffer and writing it out
 * whenever it is full. The output goes through QSaveFile, which collects it in a temporary file
 * and puts it under the final name only on commit. Read and write failures are therefore kept
 * until the end, where they decide between commit and cancel.
 */
#include "lists/listsaver.h"

#include "lists/listsnapshot.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <string>

namespace orvessa {

namespace {

// Lines go to the file in pieces of about this size.
constexpr size_t kWriteBytes = 1 << 20;

} // namespace

QString ListSaveError::message() const
{
    return QStringLiteral("List2 could not be saved to %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString ListSaver::fileName(const QDateTime &localNow)
{
    const QDate date = localNow.date();
    const QTime time = localNow.time();
    // Zero padding keeps the name at a fixed width, so 9:05:02 becomes 090502; two saves within
    // the same second get the same name.
    return QString::asprintf("%04d%02d%02d_%02d%02d%02d.txt", date.year(), date.month(), date.day(),
                             time.hour(), time.minute(), time.second());
}

QString ListSaver::filePath(const QDateTime &localNow) const
{
    return QDir(m_folder).filePath(fileName(localNow));
}

Result<Done, ListSaveError> ListSaver::save(const ListSnapshot &list, const QDateTime &localNow,
                                           std::atomic<uint64_t> *written) const
{
    const QString path = filePath(localNow);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failure{ListSaveError{path, file.errorString()}};

    std::string out;
    out.reserve(kWriteBytes + 64);
    uint64_t lines = 0;
    // A short write is no failure to the file, so the rest is written until
    // it is all out or a write fails with the system's reason.
    std::optional<QString> writeFailure;
    const auto flush = [&] {
        for (qint64 done = 0, size = qint64(out.size()); !writeFailure && done < size;) {
            const qint64 n = file.write(out.data() + done, size - done);
            // A write that makes no progress ends the loop even when the file reports no error;
            // the reason is then the text for EIO.
            if (n > 0)
                done += n;
            else
                writeFailure = file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(EIO);
        }
        out.clear();
        if (written)
            written->store(lines, std::memory_order_relaxed);
        return !writeFailure;
    };
    const Status read = list.forEach([&](std::string_view entry) {
        out += '"';
        out.append(entry);
        out += "\"\r\n";
        ++lines;
        // An 80-byte entry takes 84 bytes here, so the first flush comes after 12484 entries; a
        // failed flush returns false and stops the reading.
        return out.size() < kWriteBytes || flush();
    });
    // Writes the last, partly filled buffer, which no entry pushed over the limit.
    if (read.ok() && !writeFailure)
        flush();
    if (!read.ok() || writeFailure) {
        file.cancelWriting();
        return Failure{ListSaveError{path, read.ok() ? *writeFailure : QString::fromStdString(read.error())}};
    }
    if (!file.commit())
        return Failure{ListSaveError{path, file.errorString()}};
    return {};
}

} // namespace orvessa
