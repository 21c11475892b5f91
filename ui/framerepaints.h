#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

namespace orvessa {

// Lets a window repaint at most once per screen frame while it is paced.
// Text set on its controls is current at once; only the pixels wait, so a
// count shown on every tick of a 1 ms timer costs one repaint a frame
// instead of one a tick.
class FrameRepaints final : public QObject {
    Q_OBJECT
public:
    explicit FrameRepaints(QWidget *window);
    // Unpaced, a repaint still waiting is done at once.
    void setPaced(bool paced);

signals:
    // Right before each repaint, paced or not: the place to bring deferred
    // layouts up to date, once per repaint.
    void aboutToRepaint();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void frameEnded();
    void repaintNow();

    QWidget *m_window = nullptr;
    QTimer m_frameTimer;
    bool m_paced = false;
    bool m_waiting = false;
    bool m_passing = false;
};

} // namespace orvessa
