/*
 * Joins all requests made while the one-shot timer runs into a single beat, kFrameMs after the
 * first.
 */
#include "common/framebeat.h"

#include <QThread>

namespace orvessa {

FrameBeat::FrameBeat(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &FrameBeat::beat);
}

void FrameBeat::request()
{
    if (!m_timer.isActive() && thread()->eventDispatcher())
        m_timer.start();
}

} // namespace orvessa
