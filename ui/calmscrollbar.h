#pragma once

#include <QElapsedTimer>
#include <QRect>
#include <QScrollBar>
#include <QTimer>

namespace orvessa {

// A scroll bar for a view that follows a fast stream: while its value keeps
// changing, its thumb is repainted only when it has moved by a pixel, and at
// most kRepaintMs apart. Every other change, and dragging, repaints at once.
class CalmScrollBar : public QScrollBar {
    Q_OBJECT
public:
    static constexpr int kRepaintMs = 100;

    explicit CalmScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect thumbRect() const;
    void repaintThumb();

    QTimer m_repaintTimer;
    QElapsedTimer m_sincePaint;
    QRect m_paintedThumb;
};

} // namespace orvessa
