#pragma once

#include "common/screentick.h"

#include <QObject>
#include <QTimer>

namespace orvessa {

// The screen tick as a timer that models and views share. Every one that
// holds its changes back until the next tick asks the same ticker, so they
// all catch up in one pass of the event loop and the window repaints once a
// tick, however many of them changed. They hear the tick in the order they
// connected to it: models, made before the views, announce first, so the
// views take in that tick's rows at once.
class ScreenTicker final : public QObject {
    Q_OBJECT
public:
    explicit ScreenTicker(QObject *parent = nullptr);

    // A tick comes within kScreenTickMs. A thread without an event loop (a
    // batch tool, a fuzzer) can run no timer; there none comes.
    void request();

signals:
    void tick();

private:
    QTimer m_timer;
};

} // namespace orvessa
