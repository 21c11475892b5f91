/*
 * Writes a list to a text file named after the local time, one quoted item per line. The bytes go
 * through a QSaveFile, so the file appears under its name, or replaces an older one, only when the
 * commit succeeds. A failure carries the path and the system's reason.
 */
#include "receive/listsaver.h"

#include "receive/liststore.h"

#include <QDir>
#include <QSaveFile>

#include <string>

namespace orvessa {

QString ListSaveError::message() const
{
    return QStringLiteral("List2 could not be saved to %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString ListSaver::fileName(const QDateTime &localNow)
{
    const QDate date = localNow.date();
    const QTime time = localNow.time();
    // Fields are zero-padded to a fixed width, so hour 9 gives 09. Two saves within one second get
    // the same name.
    return QString::asprintf("%04d%02d%02d_%02d%02d%02d.txt", date.year(), date.month(), date.day(),
                             time.hour(), time.minute(), time.second());
}

QString ListSaver::filePath(const QDateTime &localNow) const
{
    return QDir(m_folder).filePath(fileName(localNow));
}

Result<Done, ListSaveError> ListSaver::save(const ListStore &list, const QDateTime &localNow) const
{
    const QString path = filePath(localNow);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failure{ListSaveError{path, file.errorString()}};

    std::string line;
    for (size_t i = 0, n = list.count(); i < n; ++i) {
        const std::string_view entry = list.item(i);
        // The buffer is reused from item to item; AB becomes 6 bytes, with the quotes, CR and LF.
        line.assign(1, '"');
        line.append(entry);
        line.append("\"\r\n");
        // A failed write is remembered by the file; commit() then discards
        // it and tells the system's reason, which write() does not.
        if (file.write(line.data(), qint64(line.size())) != qint64(line.size()))
            break;
    }
    if (!file.commit())
        return Failure{ListSaveError{path, file.errorString()}};
    return {};
}

} // namespace orvessa
