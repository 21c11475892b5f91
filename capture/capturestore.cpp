/*
 * Keeps captured frames as packed records of one fixed size, and unpacks them again as a snapshot
 * is read. add() asks for room before it packs and appends; once that fails, m_stopped drops
 * further frames until clear(), so the capture ends cleanly instead of having gaps.
 */
#include "capture/capturestore.h"

#include <cstring>
#include <utility>

namespace orvessa {

namespace {

enum Flags : uint8_t { kExtended = 1, kRemote = 2, kSent = 4 };

// time (8 bytes), identifier (4), flags, verdict, length, 8 data bytes.
void pack(const CapturedFrame &c, char *out)
{
    const FrameRecord &f = c.frame;
    std::memcpy(out, &f.timeUs, 8);
    std::memcpy(out + 8, &f.id, 4);
    // An extended frame that was sent gives 1 | 4 = 5. unpack() must mirror these bits and
    // offsets; the last field ends at byte 23.
    out[12] = char((f.extended ? kExtended : 0) | (f.remote ? kRemote : 0) | (f.dir == Direction::Tx ? kSent : 0));
    out[13] = char(c.verdict);
    out[14] = char(f.dlc);
    std::memcpy(out + 15, f.data.data(), 8);
}

CapturedFrame unpack(const char *in)
{
    CapturedFrame c;
    FrameRecord &f = c.frame;
    std::memcpy(&f.timeUs, in, 8);
    std::memcpy(&f.id, in + 8, 4);
    const auto flags = uint8_t(in[12]);
    f.extended = flags & kExtended;
    f.remote = flags & kRemote;
    f.dir = flags & kSent ? Direction::Tx : Direction::Rx;
    c.verdict = LineVerdict(in[13]);
    f.dlc = uint8_t(in[14]);
    std::memcpy(f.data.data(), in + 15, 8);
    return c;
}

} // namespace

Status CaptureSnapshot::forEach(const std::function<bool(const CapturedFrame &)> &take) const
{
    return forEachFrom(0, take);
}

Status CaptureSnapshot::forEachFrom(uint64_t first, const std::function<bool(const CapturedFrame &)> &take) const
{
    return m_items.forEachFrom(first, [&take](std::string_view item) {
        // An item of another size cannot be unpacked, so it is passed over and the reading goes
        // on.
        if (item.size() != CaptureStore::kRecordBytes)
            return true;
        return take(unpack(item.data()));
    });
}

void CaptureStore::add(const CapturedFrame &frame)
{
    if (m_stopped)
        return;
    if (const Status room = m_frames.makeRoom(kRecordBytes); !room.ok()) {
        m_stopped = true;
        if (onStoppedGrowing)
            onStoppedGrowing(room.error());
        return;
    }
    char record[kRecordBytes];
    pack(frame, record);
    m_frames.append(std::string_view(record, kRecordBytes));
}

void CaptureStore::clear()
{
    m_frames.clear();
    // The exchange comes first, so the flag is reset even with no handler set; the handler hears
    // only of a capture that had stopped.
    if (std::exchange(m_stopped, false) && onGrewAgain)
        onGrewAgain();
}

} // namespace orvessa
