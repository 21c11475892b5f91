#pragma once

#include "common/ticktimer.h"

#include <QTimer>

namespace orvessa {

// The tick timer over a precise QTimer, so a short interval keeps its pace.
class QtTickTimer final : public TickTimer {
public:
    QtTickTimer();
    void start(int intervalMs) override { m_timer.start(intervalMs); }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

} // namespace orvessa
