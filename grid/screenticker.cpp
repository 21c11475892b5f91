/*
 * Folds requests made while a single-shot timer runs into that timer's one tick.
 */
#include "grid/screenticker.h"

#include <QThread>

namespace orvessa {

ScreenTicker::ScreenTicker(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kScreenTickMs);
    connect(&m_timer, &QTimer::timeout, this, &ScreenTicker::tick);
}

void ScreenTicker::request()
{
    // Restarting a running timer would keep postponing its tick.
    if (!m_timer.isActive() && thread()->eventDispatcher())
        m_timer.start();
}

} // namespace orvessa
