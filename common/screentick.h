#pragma once

namespace orvessa {

// The screen's pace, 60 ticks a second: views take in what changed at most
// once a tick, however fast the model changes.
inline constexpr int kScreenTickMs = 16;

} // namespace orvessa
