#pragma once

#include "common/elapsedstamp.h"

#include <cstdint>
#include <functional>
#include <string>

namespace orvessa::bench {

// The line the benchmarks measure against: 921600 baud, 8N1, ten bits a byte.
inline constexpr double kLineBytesPerSecond = 921600.0 / 10;
// A standard data frame of eight bytes, carriage return included: the
// longest standard frame line and the one CountingTraffic sends.
inline constexpr int kFrameLineBytes = 22;
// Such frames per second fill the line; the benchmarks' ratios are to this.
inline constexpr double kLineRateFrames = kLineBytesPerSecond / kFrameLineBytes;

// Processor time used so far, user and system, in seconds: by the calling
// thread, or by the whole process.
double threadCpuSeconds();
double processCpuSeconds();

// The process's resident memory, in megabytes of a million bytes.
double residentMegabytes();

// Starts a stamp's seconds from now, as opening the port does.
void startStampNow(ElapsedStamp &stamp);

// Runs the event loop for the given time, so timers fire and views catch up.
void runEventsFor(int milliseconds);

// Runs the event loop until done() holds or ten seconds have passed, which
// only something broken takes: the milliseconds it took, or -1 if done()
// never held.
int64_t runEventsUntil(const std::function<bool()> &done);

} // namespace orvessa::bench
