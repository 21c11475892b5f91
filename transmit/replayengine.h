#pragma once

#include "common/commcontrol.h"
#include "common/counterclock.h"
#include "common/framewatch.h"
#include "logs/replayschedule.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvessa {

// Plays a log's frames onto the line through the port, each when the
// replay schedule says. A frame the port has no room for waits until
// there is room: none is skipped, and those sent after their time are
// counted late. Stop means stop: no frame goes out after it.
class ReplayEngine : public QObject {
    Q_OBJECT
public:
    // How soon a frame that found the line busy is tried again.
    static constexpr int kRoomRetryMs = 1;

    enum class End { Done, Stopped, PortClosed };

    ReplayEngine(CommControl &comm, CounterClock &clock);

    // Plays frames (kept here) from now: the received ones, the sent ones too
    // when asked. Ends a replay that is running.
    void start(std::vector<FrameRecord> frames, const ReplaySchedule::Options &options, bool withSent);
    void pause();
    void resume();
    void stop();
    // Sees every frame the replay puts on the line, as the program's other sends are seen.
    void setWatcher(SendWatcher *watcher) { m_watcher = watcher; }

    bool running() const { return m_schedule.has_value(); }
    bool paused() const { return m_schedule && m_schedule->paused(); }
    size_t total() const { return m_frames.size(); }
    uint64_t sent() const { return m_schedule ? m_schedule->sentCount() : m_lastSent; }
    uint64_t late() const { return m_schedule ? m_schedule->lateCount() : m_lastLate; }
    // Times the line was busy when a frame was due.
    uint64_t waits() const { return m_waits; }

    // Sends what is due now and sets the timer for what comes next.
    void step();

signals:
    void progressed();
    void ended(ReplayEngine::End why);

private:
    int64_t nowUs();
    void end(End why);

    CommControl &m_comm;
    CounterClock &m_clock;
    SendWatcher *m_watcher = nullptr;
    std::vector<FrameRecord> m_frames;
    std::optional<ReplaySchedule> m_schedule;
    QTimer m_timer;
    uint64_t m_waits = 0;
    uint64_t m_lastSent = 0;
    uint64_t m_lastLate = 0;
};

} // namespace orvessa
