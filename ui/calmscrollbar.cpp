#include "ui/calmscrollbar.h"

#include <QStyleOptionSlider>

namespace orvessa {

CalmScrollBar::CalmScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent)
{
    m_repaintTimer.setSingleShot(true);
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
    if (change != SliderValueChange || isSliderDown()) {
        QScrollBar::sliderChange(change);
        return;
    }
    if (m_repaintTimer.isActive() || thumbRect() == m_paintedThumb)
        return;
    const qint64 since = m_sincePaint.isValid() ? m_sincePaint.elapsed() : kRepaintMs;
    m_repaintTimer.start(int(std::max<qint64>(0, kRepaintMs - since)));
}

void CalmScrollBar::repaintThumb()
{
    if (thumbRect() != m_paintedThumb)
        update();
}

void CalmScrollBar::paintEvent(QPaintEvent *event)
{
    m_paintedThumb = thumbRect();
    m_sincePaint.start();
    QScrollBar::paintEvent(event);
}

} // namespace orvessa
