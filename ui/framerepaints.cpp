#include "ui/framerepaints.h"

#include "common/screentick.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace orvessa {

FrameRepaints::FrameRepaints(QWidget *window) : m_window(window)
{
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setInterval(kScreenTickMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &FrameRepaints::frameEnded);
    window->installEventFilter(this);
}

void FrameRepaints::setPaced(bool paced)
{
    m_paced = paced;
    if (!paced && m_waiting)
        repaintNow();
}

// The window asks for its repaint with an update request; while paced the
// request waits for the end of the frame, where everything that changed in
// it is painted at once. The dirty region stays with the window meanwhile,
// so nothing is lost.
bool FrameRepaints::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_passing)
        return false;
    if (!m_paced) {
        emit aboutToRepaint();
        return false;
    }
    m_waiting = true;
    if (!m_frameTimer.isActive())
        m_frameTimer.start();
    return true;
}

void FrameRepaints::frameEnded()
{
    if (m_waiting)
        repaintNow();
}

void FrameRepaints::repaintNow()
{
    m_waiting = false;
    emit aboutToRepaint();
    m_passing = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_passing = false;
}

} // namespace orvessa
