#pragma once

#include <QString>

class QFontMetrics;

namespace orvessa {

// How a status panel too narrow for its text shortens it, the least
// important part first; the panels' tooltips keep the whole text.
using PanelElision = QString (*)(const QString &text, const QFontMetrics &metrics, int width);

// A folder: both of its ends stay in sight.
QString elideInTheMiddle(const QString &text, const QFontMetrics &metrics, int width);
// A notice: the folder it names goes first, from its start, so a saved
// file's name and count stay; then the end of the text.
QString elideNotice(const QString &text, const QFontMetrics &metrics, int width);
// The port's state: the wording goes first, never the port, its state or
// the reason; only then the end of the reason.
QString elidePortState(const QString &text, const QFontMetrics &metrics, int width);

} // namespace orvessa
