#pragma once

#include <QElapsedTimer>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>

namespace orvessa {

// A scroll bar for a view that follows a fast stream. While its value or
// range keeps changing, only its thumb is repainted, and only when it has
// moved or changed size by a pixel, at most kRepaintMs apart: within the
// change that is due, so the repaint joins the view's own; the last position
// kRepaintMs after the changes stop. Dragging repaints at once.
// Painting the thumb's area alone also keeps the style's fills short, which
// the raster engine would otherwise split over its thread pool.
class CalmScrollBar : public QScrollBar {
    Q_OBJECT
public:
    static constexpr int kRepaintMs = 100;

    explicit CalmScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRegion thumbArea() const;
    void repaintThumb();

    QTimer m_repaintTimer;
    QElapsedTimer m_sincePaint;
    QRegion m_thumbOnScreen; // where the screen may show thumb pixels
    bool m_paintedEmpty = true; // painted with nothing to scroll
};

} // namespace orvessa
