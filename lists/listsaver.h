#pragma once

#include "common/result.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>

namespace orvessa {

class ListSnapshot;

// Why a list could not be saved.
struct ListSaveError {
    QString path;
    QString reason;

    // The text the user is shown.
    QString message() const;
};

// Saves a line list into a folder as one quoted line per entry, in a file
// named after the moment of the save.
class ListSaver {
public:
    explicit ListSaver(QString folder) : m_folder(std::move(folder)) {}

    // "yyyymmdd_hhmmss.txt" of the given local date and time.
    static QString fileName(const QDateTime &localNow);
    QString filePath(const QDateTime &localNow) const;

    // Writes every entry, in list order, as '"' + its bytes + '"' CR LF, and
    // replaces a file of the same name. On failure nothing is left under
    // the file's name, and an existing file keeps its content. `written`,
    // when given, counts the lines written so far for another thread.
    Result<Done, ListSaveError> save(const ListSnapshot &list, const QDateTime &localNow,
                                     std::atomic<uint64_t> *written = nullptr) const;

private:
    QString m_folder;
};

} // namespace orvessa
