#include "transmit/qtticktimer.h"

namespace orvessa {

QtTickTimer::QtTickTimer()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (onTick)
            onTick();
    });
}

} // namespace orvessa
