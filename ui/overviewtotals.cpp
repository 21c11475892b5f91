/*
 * Turns one set of bus figures into the multi-line text of the totals, and gives the longest such
 * text for layout. Both come from the same formatting function, the second by feeding it very
 * large figures, so a line added to the totals also counts towards the room made for them. Neither
 * keeps any state between calls.
 */
#include "ui/overviewtotals.h"

#include "bus/busstats.h"

#include <QLocale>

namespace orvessa {

QString totalsText(const TotalsFigures &f)
{
    const QLocale c = QLocale::system();
    auto n = [&c](uint64_t v) { return c.toString(qulonglong(v)); };
    // A load of 2880 at a capacity of 11520 gives "25.0%"; a capacity of 0 gives "?" instead of a
    // division by zero.
    auto share = [](double perSecond, double capacity) {
        return capacity > 0 ? QString::number(100.0 * perSecond / capacity, 'f', 1) + QLatin1Char('%') : QStringLiteral("?");
    };
    QString text;
    text += QStringLiteral("Received: %1 frames, %2/s\n").arg(n(f.frames), n(f.frameRate));
    text += QStringLiteral("  standard %1, %2/s\n").arg(n(f.standard), n(f.standardRate));
    text += QStringLiteral("  extended %1, %2/s\n").arg(n(f.extended), n(f.extendedRate));
    text += QStringLiteral("  remote %1, %2/s\n").arg(n(f.remote), n(f.remoteRate));
    text += QStringLiteral("Lines that were no frames: %1\n").arg(n(f.noFrames));
    text += QStringLiteral("Received bytes: %1/s, %2 of %3/s\n")
                .arg(n(f.byteRate), share(double(f.byteRate), f.capacity), n(uint64_t(f.capacity)));
    text += QStringLiteral("Sent: %1 frames, %2/s\n").arg(n(f.sentFrames), n(f.sentFrameRate));
    text += QStringLiteral("Sent bytes: %1/s, %2 of %3/s\n")
                .arg(n(f.sentByteRate), share(double(f.sentByteRate), f.capacity), n(uint64_t(f.capacity)));
    text += QStringLiteral("Sends refused: %1\n").arg(n(f.refused));
    text += QStringLiteral("Rows: %1 of at most %2").arg(n(f.rows), n(f.maxRows));
    if (f.other > 0)
        text += QStringLiteral("\nTable full: %1 frames of further\nidentifiers are in \"other identifiers\"").arg(n(f.other));
    return text;
}

QString widestTotalsText()
{
    // Counts of days at the line rate, and rates beyond it.
    constexpr uint64_t kMany = 99'999'999'999;
    constexpr uint64_t kFast = 9'999'999;
    // The values follow the declaration order of TotalsFigures, so a field inserted there must be
    // inserted here too. The last one is above zero to bring in the "Table full" lines, and byte
    // rates equal to the capacity give "100.0%".
    return totalsText({kMany, kFast, kMany, kFast, kMany, kFast, kMany, kFast, kMany, kFast, 9'999'999.0, kMany, kFast,
                       kFast, kMany, BusStats::kMaxRows, BusStats::kMaxRows, kMany});
}

} // namespace orvessa
