#include "ui/calmscrollbar.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QStyleOptionSlider>

namespace orvessa {

CalmScrollBar::CalmScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent)
{
    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setInterval(kRepaintMs);
    connect(&m_repaintTimer, &QTimer::timeout, this, &CalmScrollBar::repaintThumb);
}

// The styles draw the thumb's outline a pixel beyond the rectangle they
// report, so the area it takes is the rectangle and a margin around it.
QRegion CalmScrollBar::thumbArea() const
{
    constexpr int kMargin = 2;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect thumb = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    return QRegion(thumb.adjusted(-kMargin, -kMargin, kMargin, kMargin).intersected(rect()));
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
    if (thumbArea() == m_thumbOnScreen)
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
    const QRegion thumb = thumbArea();
    if (thumb != m_thumbOnScreen)
        update(thumb + m_thumbOnScreen);
}

// What the screen shows of the thumb follows from what each paint covered:
// a paint of another part, an arrow say, leaves the thumb as it was, and a
// thumb that moved again before the paint came is finished by the next one.
void CalmScrollBar::paintEvent(QPaintEvent *event)
{
    const QRegion painted = event->region();
    const QRegion thumb = thumbArea();
    QScrollBar::paintEvent(event);
    // A paint into a picture of the bar (grab, render) leaves the screen as it is.
    QBackingStore *screen = backingStore();
    if (!screen || redirected(nullptr) != screen->paintDevice())
        return;
    // What lies outside the bar, as after it shrank, is on no screen.
    m_thumbOnScreen = ((m_thumbOnScreen - painted) + (thumb & painted)) & rect();
    if (m_thumbOnScreen != thumb) {
        update(thumb + m_thumbOnScreen);
        return;
    }
    m_paintedEmpty = minimum() == maximum();
    m_sincePaint.start();
}

} // namespace orvessa
