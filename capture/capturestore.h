#pragma once

#include "logs/framerecord.h"
#include "lists/itemarena.h"

#include <cstdint>
#include <functional>
#include <string>

namespace orvessa {

// A frame as the capture keeps it: the record, and what the frame rule said
// of its line (a frame, a length digit 9 cut to 8 bytes, or data shorter
// than its length, kept only to be counted).
struct CapturedFrame {
    FrameRecord frame;
    LineVerdict verdict = LineVerdict::Frame;
};

// The capture as it stood when taken; it stays whole while the capture
// goes on or is cleared, and may be read on another thread.
class CaptureSnapshot {
public:
    CaptureSnapshot() = default;
    explicit CaptureSnapshot(ArenaSnapshot items) : m_items(std::move(items)) {}

    uint64_t count() const { return m_items.count(); }
    // Hands the frames to `take` oldest first; false from it stops the reading.
    Status forEach(const std::function<bool(const CapturedFrame &)> &take) const;
    // The same from frame `first` on (0 is the oldest); the records are of
    // one size, so only the blocks from the one holding it are read.
    Status forEachFrom(uint64_t first, const std::function<bool(const CapturedFrame &)> &take) const;

private:
    ArenaSnapshot m_items;
};

// Every frame of the session with its absolute time, packed into blocks in
// a spill space as the lists keep their lines, so that it holds days of
// traffic in little memory. Like a list, it stops taking frames when the
// space has no room, keeping what it holds, and takes them again only after
// its own clear(), so that it never has frames missing in the middle.
class CaptureStore {
public:
    explicit CaptureStore(const SpillSpace &space) : m_frames(space) {}

    void add(const CapturedFrame &frame);
    void clear();
    uint64_t count() const { return m_frames.count(); }
    bool stopped() const { return m_stopped; }
    CaptureSnapshot snapshot() const { return CaptureSnapshot(m_frames.snapshot()); }

    // Told once when the store stops taking frames, with why, and once when
    // its own clear() lets it take them again.
    std::function<void(const std::string &why)> onStoppedGrowing;
    std::function<void()> onGrewAgain;

    // The bytes a frame takes in a block.
    static constexpr size_t kRecordBytes = 23;

private:
    ItemArena m_frames;
    bool m_stopped = false;
};

} // namespace orvessa
