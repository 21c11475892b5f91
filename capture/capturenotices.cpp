/*
 * Words the notices about a capture, its exports and its recordings from the counts and paths
 * handed in; nothing is kept between calls. Small helpers give the frame count, file name,
 * percentage and size, and the public functions set these into one sentence each. Texts that can
 * hold a path or an error are filled in by a single arg() call with several strings, which
 * replaces all markers in one pass, so a file name containing "%1" is not taken for a marker.
 */
#include "capture/capturenotices.h"

#include <QDir>
#include <QFileInfo>

namespace orvessa {

namespace {

QString framesText(uint64_t frames)
{
    return frames == 1 ? QStringLiteral("1 frame") : QStringLiteral("%1 frames").arg(frames);
}

QString nameOf(const std::string &path)
{
    return QFileInfo(QString::fromStdString(path)).fileName();
}

QString percentText(const ExportProgress &progress)
{
    // Whole-number division rounds down: 4096 of 10000 gives 40, and 100 appears only once read
    // reaches total. An empty capture counts as done, which also avoids dividing by zero.
    const uint64_t percent = progress.total == 0 ? 100 : progress.read * 100 / progress.total;
    return QStringLiteral("%1 % (%2 of %3)").arg(percent).arg(progress.read).arg(framesText(progress.total));
}

} // namespace

QString sizeText(uint64_t bytes)
{
    // Units are decimal, not steps of 1024: 12345 bytes give "12.3 kB". MB is the largest unit, so
    // 2,500,000,000 bytes give "2500.0 MB".
    if (bytes < 1000)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1'000'000)
        return QStringLiteral("%1 kB").arg(double(bytes) / 1e3, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 1);
}

QString leftOutText(const WrittenCounts &counts)
{
    QString text;
    // Each part brings its own leading comma, so callers append the text with no space before its
    // marker. The frames cut to 8 bytes are also in counts.frames; the short ones are not.
    if (counts.nineCut > 0)
        text += QStringLiteral(", %1 with DLC 9 written with 8 bytes").arg(counts.nineCut);
    if (counts.shortData > 0)
        text += QStringLiteral(", %1 shorter than the DLC left out").arg(counts.shortData);
    return text;
}

QString captureStoppedNotice(uint64_t frames, const std::string &why)
{
    return QStringLiteral("The capture stopped at %1: %2; Clear Capture starts it again")
        .arg(framesText(frames), QString::fromStdString(why));
}

QString exportingNotice(const ExportProgress &progress)
{
    return QStringLiteral("Exporting the capture to %1: %2").arg(nameOf(progress.path), percentText(progress));
}

QString stillExportingNotice(const ExportProgress &progress)
{
    return QStringLiteral("The capture is still being exported to %1: %2; export again when it is done")
        .arg(nameOf(progress.path), percentText(progress));
}

QString exportedNotice(const ExportProgress &progress, const WrittenCounts &counts)
{
    const QFileInfo file(QString::fromStdString(progress.path));
    // A decoded export names both counts, since the number of rows need not match the number of
    // frames.
    if (progress.decoded) {
        const QString rows = counts.signalRows == 1 ? QStringLiteral("1 signal row")
                                                    : QStringLiteral("%1 signal rows").arg(counts.signalRows);
        return QStringLiteral("Exported %1 of %2 to %3 in %4%5")
            .arg(rows, framesText(counts.frames), file.fileName(), QDir::toNativeSeparators(file.path()),
                 leftOutText(counts));
    }
    return QStringLiteral("Exported %1 to %2 in %3%4")
        .arg(framesText(counts.frames), file.fileName(), QDir::toNativeSeparators(file.path()), leftOutText(counts));
}

QString exportFailedNotice(const ExportProgress &progress, const std::string &why)
{
    return QStringLiteral("Export to %1 failed: %2").arg(nameOf(progress.path), QString::fromStdString(why));
}

QString recordingNotice(const std::string &path, uint64_t bytes, const WrittenCounts &counts)
{
    return QStringLiteral("Recording to %1: %2, %3%4")
        .arg(nameOf(path), sizeText(bytes), framesText(counts.frames), leftOutText(counts));
}

QString recordStoppedNotice(const std::string &path, uint64_t bytes, const std::string &why)
{
    return QStringLiteral("Recording to %1 stopped: %2; the %3 written are kept")
        .arg(nameOf(path), QString::fromStdString(why), sizeText(bytes));
}

QString recordedNotice(const std::string &path, uint64_t bytes, const WrittenCounts &counts)
{
    return QStringLiteral("Recorded %1 (%2) to %3%4")
        .arg(framesText(counts.frames), sizeText(bytes), nameOf(path), leftOutText(counts));
}

} // namespace orvessa
