#include "ui/calmscrollbar.h"

#include <QPaintEvent>
#include <QStyleOptionSlider>

namespace orvessa {

CalmScrollBar::CalmScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent)
{
    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setInterval(kRepaintMs);
    connect(&m_repaintTimer, &QTimer::timeout, this, &CalmScrollBar::repaintThumb);
}

QRect CalmScrollBar::thumbRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void CalmScrollBar::sliderChange(SliderChange change)
{
    // Dragging, a turn, and a bar that gains or loses something to scroll
    // (which the style may draw differently) go the ordinary way.
    const bool empty = minimum() == maximum();
    if (change == SliderOrientationChange || isSliderDown() || empty != m_paintedEmpty) {
        QScrollBar::sliderChange(change);
        return;
    }
    if (thumbRect() == m_paintedThumb)
        return;
    if (m_sincePaint.isValid() && m_sincePaint.elapsed() < kRepaintMs) {
        m_repaintTimer.start();
        return;
    }
    repaintThumb();
}

void CalmScrollBar::repaintThumb()
{
    m_repaintTimer.stop();
    const QRect thumb = thumbRect();
    if (thumb != m_paintedThumb)
        update(thumb.united(m_paintedThumb));
}

void CalmScrollBar::paintEvent(QPaintEvent *event)
{
    // A paint of another part, an arrow say, leaves the thumb where it was on screen.
    const QRect thumb = thumbRect();
    if ((QRegion(thumb.united(m_paintedThumb)) - event->region()).isEmpty()) {
        m_paintedThumb = thumb;
        m_paintedEmpty = minimum() == maximum();
        m_sincePaint.start();
    }
    QScrollBar::paintEvent(event);
}

} // namespace orvessa
