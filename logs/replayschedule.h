#pragma once

#include "logs/framerecord.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvessa {

// When each frame of a replay is due, on a clock the caller reads: the
// frames' own spacing scaled by the speed, or back to back. A frame sent
// after its time is counted late, never left out; the frames after it keep
// their times, so a replay that fell behind catches up. A file's times that
// run backwards count as no spacing.
class ReplaySchedule {
public:
    static constexpr double kSlowest = 0.1;
    static constexpr double kFastest = 10;
    // Sent later than this after its time, a frame counts as late.
    static constexpr int64_t kLateUs = 1000;

    struct Options {
        // 0: as fast as the line takes them; else kSlowest to kFastest.
        double speed = 1;
        bool loop = false;
        // For files without times: the spacing of their frames.
        int64_t untimedSpacingUs = 10'000;
        bool timed = true;
    };

    // frames must stay alive and unchanged while the schedule runs. The
    // speed is held to kSlowest..kFastest unless it is 0.
    ReplaySchedule(const std::vector<FrameRecord> &frames, const Options &options);

    // The replay starts at now.
    void start(int64_t nowUs);
    void pause(int64_t nowUs);
    void resume(int64_t nowUs);
    bool paused() const { return m_pausedAt.has_value(); }

    // The frame to send next and when it is due; nothing once the replay is done.
    bool done() const;
    const FrameRecord &next() const { return (*m_frames)[m_index]; }
    std::optional<int64_t> dueUs() const;
    // Whether the next frame is due at now (never while paused).
    bool isDue(int64_t nowUs) const;
    // The next frame went out at now.
    void sent(int64_t nowUs);

    uint64_t sentCount() const { return m_sent; }
    uint64_t lateCount() const { return m_late; }
    uint64_t pass() const { return m_pass; } // from 0
    size_t index() const { return m_index; }

private:
    int64_t offsetOf(size_t index) const;

    const std::vector<FrameRecord> *m_frames;
    Options m_options;
    // Each frame's time from the first frame, never falling.
    std::vector<int64_t> m_offsets;
    int64_t m_passLength = 0;
    int64_t m_startUs = 0;
    std::optional<int64_t> m_pausedAt;
    size_t m_index = 0;
    uint64_t m_pass = 0;
    uint64_t m_sent = 0;
    uint64_t m_late = 0;
};

} // namespace orvessa
