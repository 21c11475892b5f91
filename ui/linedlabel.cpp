/*
 * Keeps one QStaticText per line number and prepares a line again when its text differs from what
 * that slot held.
 */
#include "ui/linedlabel.h"

#include <QPainter>

namespace orvessa {

void LinedLabel::paintEvent(QPaintEvent *)
{
    const QStringList lines = text().split(QLatin1Char('\n'));
    // Slots left from the last paint keep their layout; added ones start empty.
    m_lines.resize(size_t(lines.size()));
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect room = contentsRect();
    const int step = fontMetrics().lineSpacing();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStaticText &line = m_lines[size_t(i)];
        if (line.text() != lines[i]) {
            line.setText(lines[i]);
            line.setTextFormat(Qt::PlainText);
            line.prepare(QTransform(), font());
        }
        painter.drawStaticText(room.left(), room.top() + int(i) * step, line);
    }
}

} // namespace orvessa
