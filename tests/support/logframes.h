#pragma once

#include "logs/framerecord.h"
#include "logs/logwriter.h"

#include <string>

#include <vector>

namespace orvessa::testlogs {

// A whole log of the frames in one format, as a file would hold it.
inline std::string writtenLog(LogFormat format, const std::vector<FrameRecord> &frames)
{
    LogWriter writer(format);
    std::string out;
    writer.startFile(out);
    for (const FrameRecord &frame : frames)
        writer.writeFrame(frame, out);
    return out;
}

inline FrameRecord record(int64_t timeUs, Direction dir, uint32_t id, bool extended, bool remote, uint8_t dlc,
                          std::array<uint8_t, 8> data = {})
{
    FrameRecord r;
    r.timeUs = timeUs;
    r.dir = dir;
    r.id = id;
    r.extended = extended;
    r.remote = remote;
    r.dlc = dlc;
    r.data = data;
    return r;
}

// Standard and extended, data and remote frames in both directions, with
// the edges of each field: no data, eight bytes, the largest identifiers.
inline std::vector<FrameRecord> mixedCapture()
{
    const int64_t t0 = 1767123456123456;
    return {
        record(t0, Direction::Rx, 0x123, false, false, 4, {0x11, 0x22, 0x33, 0x44}),
        record(t0 + 1, Direction::Tx, 0x7FF, false, false, 8, {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01, 0x0A, 0xFF}),
        record(t0 + 1000, Direction::Rx, 0x001, false, false, 0),
        record(t0 + 250000, Direction::Rx, 0x18FEF100, true, false, 3, {0xAB, 0xCD, 0xEF}),
        record(t0 + 250001, Direction::Tx, 0x1FFFFFFF, true, false, 1, {0x5A}),
        record(t0 + 999999, Direction::Rx, 0x456, false, true, 0),
        record(t0 + 1000000, Direction::Tx, 0x0AB, false, true, 8),
        record(t0 + 3600000000, Direction::Rx, 0x00000042, true, true, 2),
        record(t0 + 3600000007, Direction::Tx, 0x12345678, true, true, 0),
    };
}

} // namespace orvessa::testlogs
