#include "transmit/replayengine.h"

#include <algorithm>
#include <array>

namespace orvessa {

namespace {

// Sent in one pass at most, so the window keeps its turn while the replay
// runs as fast as the line takes it.
constexpr int kMostPerStep = 256;

} // namespace

ReplayEngine::ReplayEngine(CommControl &comm, CounterClock &clock) : m_comm(comm), m_clock(clock)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ReplayEngine::step);
}

int64_t ReplayEngine::nowUs()
{
    const Result<int64_t> counts = m_clock.read();
    const int64_t freq = m_clock.frequency();
    if (!counts.ok() || freq <= 0)
        return 0;
    return int64_t(__int128(counts.value()) * 1'000'000 / freq);
}

void ReplayEngine::start(std::vector<FrameRecord> frames, const ReplaySchedule::Options &options, bool withSent)
{
    m_timer.stop();
    m_schedule.reset();
    m_frames = std::move(frames);
    if (!withSent)
        std::erase_if(m_frames, [](const FrameRecord &f) { return f.dir != Direction::Rx; });
    m_waits = 0;
    m_schedule.emplace(m_frames, options);
    m_schedule->start(nowUs());
    step();
}

void ReplayEngine::pause()
{
    if (!m_schedule || m_schedule->paused())
        return;
    m_schedule->pause(nowUs());
    m_timer.stop();
}

void ReplayEngine::resume()
{
    if (!m_schedule || !m_schedule->paused())
        return;
    m_schedule->resume(nowUs());
    step();
}

void ReplayEngine::stop()
{
    if (m_schedule)
        end(End::Stopped);
}

void ReplayEngine::step()
{
    if (!m_schedule || m_schedule->paused())
        return;
    bool sentAny = false;
    for (int n = 0; n < kMostPerStep; ++n) {
        if (m_schedule->done()) {
            end(End::Done);
            return;
        }
        const int64_t now = nowUs();
        if (!m_schedule->isDue(now)) {
            const int64_t waitUs = *m_schedule->dueUs() - now;
            m_timer.start(int(std::clamp<int64_t>(waitUs / 1000, 0, 60'000)));
            if (sentAny)
                emit progressed();
            return;
        }
        if (!m_comm.isOpen()) {
            end(End::PortClosed);
            return;
        }
        std::array<char, kLongestFrameLine + 1> line;
        std::array<char, kLongestFrameLine> frameText;
        const std::string_view text = writeFrameLine(m_schedule->next(), frameText);
        std::copy(text.begin(), text.end(), line.begin());
        line[text.size()] = kLineEnd;
        const std::string_view out(line.data(), text.size() + 1);
        if (m_comm.output(out) != SendOutcome::Sent) {
            // The line is busy: this frame waits for room, none after it goes first.
            ++m_waits;
            m_timer.start(kRoomRetryMs);
            if (sentAny)
                emit progressed();
            return;
        }
        m_schedule->sent(now);
        sentAny = true;
        if (m_watcher)
            m_watcher->lineSent(text);
    }
    m_timer.start(0);
    emit progressed();
}

void ReplayEngine::end(End why)
{
    m_timer.stop();
    m_lastSent = m_schedule->sentCount();
    m_lastLate = m_schedule->lateCount();
    m_schedule.reset();
    emit progressed();
    emit ended(why);
}

} // namespace orvessa
