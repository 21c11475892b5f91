#pragma once

#include <QObject>
#include <QTimer>

namespace orvessa {

// The one pace at which what was received reaches the screen. Every view
// that holds its changes back until the next frame asks the same beat, so
// they all catch up in one pass of the event loop and the window repaints
// once per beat, however many of them changed.
class FrameBeat final : public QObject {
    Q_OBJECT
public:
    // 25 frames a second: current to the eye, and with the port's own
    // gathering a frame is on screen at most about 50 ms after it arrived.
    static constexpr int kFrameMs = 40;

    explicit FrameBeat(QObject *parent = nullptr);

    // A beat comes within kFrameMs. A thread without an event loop (a batch
    // tool, a fuzzer) can run no timer; there nothing comes.
    void request();
    bool pending() const { return m_timer.isActive(); }

signals:
    void beat();

private:
    QTimer m_timer;
};

} // namespace orvessa
