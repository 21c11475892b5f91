#pragma once

#include "lists/listsavejob.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>

namespace orvessa {

// What the "Notice" panel says about the lists.
QString stoppedGrowingNotice(const QString &list, size_t entries, const std::string &why);
QString savingNotice(const SaveProgress &progress);
QString stillSavingNotice(const SaveProgress &progress);
QString savedNotice(const SaveProgress &progress);
// The latest notice, followed by why the lists that have stopped growing
// did so, for as long as they stay stopped.
QString noticeWithStops(const QString &latest, const QStringList &stops);

} // namespace orvessa
