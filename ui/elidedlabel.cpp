/*
 * Draws a label's text shortened to the room it has at each paint, so a resize needs no stored
 * short form.
 */
#include "ui/elidedlabel.h"

#include <QPainter>
#include <QStyle>

namespace orvessa {

ElidedLabel::ElidedLabel(QWidget *parent, PanelElision elision) : QLabel(parent), m_elision(elision)
{
    setTextFormat(Qt::PlainText);
}

QRect ElidedLabel::textRoom() const
{
    QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // QLabel's indent is -1 unless set, which counts as no indent here.
    if (indent() > 0)
        room.setLeft(room.left() + indent());
    return room;
}

QString ElidedLabel::shownText() const
{
    return m_elision(text(), fontMetrics(), textRoom().width());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textRoom(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

} // namespace orvessa
