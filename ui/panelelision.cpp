/*
 * Shortens status texts to a width in pixels, measured in the font they are drawn with. The notice
 * and port state functions return a text that fits unchanged; otherwise they drop wording step by
 * step, measure again after each step and stop at the first result that fits. What is still too
 * long then loses its end to an ellipsis.
 */
#include "ui/panelelision.h"

#include <QFontMetrics>
#include <QRegularExpression>

namespace orvessa {

namespace {

bool fits(const QString &text, const QFontMetrics &metrics, int width)
{
    return metrics.horizontalAdvance(text) <= width;
}

} // namespace

QString elideInTheMiddle(const QString &text, const QFontMetrics &metrics, int width)
{
    return metrics.elidedText(text, Qt::ElideMiddle, width);
}

QString elideNotice(const QString &text, const QFontMetrics &metrics, int width)
{
    if (fits(text, metrics, width))
        return text;
    QString shorter = text;
    // A folder is a word that starts at a root: "/home/..." or "C:\...".
    static const QRegularExpression folder(QStringLiteral(R"((?:^|(?<=\s))(?:/|[A-Za-z]:\\)[^\s;]*)"));
    if (const QRegularExpressionMatch found = folder.match(text); found.hasMatch()) {
        const QString before = text.left(found.capturedStart());
        const QString after = text.mid(found.capturedEnd());
        // Negative when the words around the folder are too wide by themselves; the folder then
        // shrinks to a bare ellipsis.
        const int room = width - metrics.horizontalAdvance(before + after);
        const QString ellipsis(QChar(0x2026));
        const QString elided = room > metrics.horizontalAdvance(ellipsis)
            ? metrics.elidedText(found.captured(), Qt::ElideLeft, room)
            : ellipsis;
        shorter = before + elided + after;
        if (fits(shorter, metrics, width))
            return shorter;
        // No room for any of the folder: it goes with the word that led to it ("in").
        const QString lead = before.trimmed();
        // "Saved 3 files in /tmp/x; 20 frames" becomes "Saved 3 files; 20 frames". With fewer than
        // two words before the folder there is no space to cut at, and the version with the
        // ellipsis stays.
        const qsizetype word = lead.lastIndexOf(QLatin1Char(' '));
        if (word > 0) {
            shorter = lead.left(word) + after;
            if (fits(shorter, metrics, width))
                return shorter;
        }
    }
    return metrics.elidedText(shorter, Qt::ElideRight, width);
}

QString elidePortState(const QString &text, const QFontMetrics &metrics, int width)
{
    if (fits(text, metrics, width))
        return text;
    // Each step leaves out words that say less than what stays.
    static const std::pair<QString, QString> kSteps[] = {
        {QStringLiteral(" lost, waiting for it: "), QStringLiteral(" lost, waiting: ")},
        {QStringLiteral(" lost, waiting: "), QStringLiteral(" waiting: ")},
        {QStringLiteral(": the "), QStringLiteral(": ")},
    };
    QString shorter = text;
    // The replacements build on each other, so their order matters: "COM3 lost, waiting for it: "
    // first becomes "COM3 lost, waiting: ", which the second pair can then match and turn into
    // "COM3 waiting: ".
    for (const auto &[wordy, brief] : kSteps) {
        shorter.replace(wordy, brief);
        if (fits(shorter, metrics, width))
            return shorter;
    }
    return metrics.elidedText(shorter, Qt::ElideRight, width);
}

} // namespace orvessa
