#pragma once

namespace orvessa {

// The screen's pace, about 16 ticks a second: views take in what changed at
// most once a tick, however fast the model changes. Current to the eye: with
// the port's own gathering (20 ms), a line is on screen at most 80 ms after
// it arrived, and the painting that follows.
inline constexpr int kScreenTickMs = 60;

} // namespace orvessa
