#pragma once

#include "lists/listsavejob.h"

#include <QString>

#include <cstddef>
#include <string>

namespace orvessa {

// What the "Notice" panel says about the lists.
QString stoppedGrowingNotice(const QString &list, size_t entries, const std::string &why);
QString savingNotice(const SaveProgress &progress);
QString stillSavingNotice(const SaveProgress &progress);
QString savedNotice(const SaveProgress &progress);

} // namespace orvessa
