#include "logs/replayschedule.h"

#include <algorithm>
#include <cmath>

namespace orvessa {

ReplaySchedule::ReplaySchedule(const std::vector<FrameRecord> &frames, const Options &options)
    : m_frames(&frames), m_options(options)
{
    if (m_options.speed != 0)
        m_options.speed = std::clamp(m_options.speed, kSlowest, kFastest);
    m_offsets.reserve(frames.size());
    int64_t offset = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!m_options.timed)
            offset = int64_t(i) * m_options.untimedSpacingUs;
        else if (i > 0)
            offset = std::max(offset, offset + (frames[i].timeUs - frames[i - 1].timeUs));
        m_offsets.push_back(offset);
    }
    // A loop starts again one mean spacing after the last frame.
    const int64_t span = m_offsets.empty() ? 0 : m_offsets.back();
    const int64_t gap = frames.size() > 1 ? span / int64_t(frames.size() - 1) : m_options.untimedSpacingUs;
    m_passLength = span + std::max<int64_t>(gap, 1);
}

void ReplaySchedule::start(int64_t nowUs)
{
    m_startUs = nowUs;
    m_pausedAt.reset();
    m_index = 0;
    m_pass = 0;
    m_sent = 0;
    m_late = 0;
}

void ReplaySchedule::pause(int64_t nowUs)
{
    if (!m_pausedAt)
        m_pausedAt = nowUs;
}

void ReplaySchedule::resume(int64_t nowUs)
{
    if (!m_pausedAt)
        return;
    // Paused time is no lateness: every later frame moves on by it.
    m_startUs += nowUs - *m_pausedAt;
    m_pausedAt.reset();
}

bool ReplaySchedule::done() const
{
    return m_frames->empty() || m_index >= m_frames->size();
}

int64_t ReplaySchedule::offsetOf(size_t index) const
{
    const double scaled = double(int64_t(m_pass) * m_passLength + m_offsets[index]) / m_options.speed;
    return int64_t(std::llround(scaled));
}

std::optional<int64_t> ReplaySchedule::dueUs() const
{
    if (done())
        return std::nullopt;
    if (m_options.speed == 0)
        return m_startUs;
    return m_startUs + offsetOf(m_index);
}

bool ReplaySchedule::isDue(int64_t nowUs) const
{
    const std::optional<int64_t> due = dueUs();
    return due && !m_pausedAt && nowUs >= *due;
}

void ReplaySchedule::sent(int64_t nowUs)
{
    if (done())
        return;
    if (m_options.speed != 0 && nowUs - *dueUs() > kLateUs)
        ++m_late;
    ++m_sent;
    if (++m_index == m_frames->size() && m_options.loop) {
        m_index = 0;
        ++m_pass;
    }
}

} // namespace orvessa
