/*
 * Builds the notice texts for a list that stopped growing and for the stages of a List2 save, with
 * shared helpers that turn a SaveProgress into a line count and a percentage.
 */
#include "lists/listnotices.h"

#include <QDir>
#include <QFileInfo>

namespace orvessa {

namespace {

QString linesText(uint64_t lines)
{
    return lines == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(lines);
}

QString percentText(const SaveProgress &progress)
{
    // An empty list has a total of 0 and counts as 100 %, which also avoids dividing by zero;
    // otherwise the result rounds down, so 999 of 1000 lines show 99 %.
    const uint64_t percent = progress.total == 0 ? 100 : progress.written * 100 / progress.total;
    return QStringLiteral("%1 % (%2 of %3)").arg(percent).arg(progress.written).arg(linesText(progress.total));
}

} // namespace

QString stoppedGrowingNotice(const QString &list, size_t entries, const std::string &why)
{
    return QStringLiteral("%1 stopped growing at %2 entries: %3").arg(list).arg(entries).arg(QString::fromStdString(why));
}

QString savingNotice(const SaveProgress &progress)
{
    // One arg() call fills both places, so a "%2" inside the file name is not taken for a
    // placeholder.
    return QStringLiteral("Saving List2 to %1: %2").arg(QFileInfo(progress.path).fileName(), percentText(progress));
}

QString stillSavingNotice(const SaveProgress &progress)
{
    return QStringLiteral("List2 is still being saved to %1: %2; save again when it is done")
        .arg(QFileInfo(progress.path).fileName(), percentText(progress));
}

QString savedNotice(const SaveProgress &progress)
{
    // The count and the name first: the panel is narrow.
    const QFileInfo file(progress.path);
    return QStringLiteral("Saved %1 to %2 in %3")
        .arg(linesText(progress.total), file.fileName(), QDir::toNativeSeparators(file.path()));
}

} // namespace orvessa
