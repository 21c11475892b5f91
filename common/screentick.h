#pragma once

namespace orvessa {

// The screen's pace, 25 ticks a second: views take in what changed at most
// once a tick, however fast the model changes. Current to the eye; with the
// port's own gathering, a line is on screen at most about 50 ms after it
// arrived.
inline constexpr int kScreenTickMs = 40;

} // namespace orvessa
