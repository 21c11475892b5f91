#pragma once

#include <QString>

#include <cstdint>

namespace orvessa {

// The figures the overview's totals show.
struct TotalsFigures {
    uint64_t frames, frameRate, standard, standardRate, extended, extendedRate, remote, remoteRate, noFrames;
    uint64_t byteRate;
    double capacity; // bytes a second the line carries; 0 when the settings do not tell
    uint64_t sentFrames, sentFrameRate, sentByteRate, refused, rows, maxRows, other;
};

// The totals as the window shows them, one figure a line.
QString totalsText(const TotalsFigures &figures);
// The totals at their longest, which the window makes room for.
QString widestTotalsText();

} // namespace orvessa
