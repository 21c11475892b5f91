#pragma once

#include "common/framerule.h"

#include <cstdint>

namespace orvessa {

enum class Direction : uint8_t { Rx, Tx };

// A frame with its absolute time, as a capture keeps it and a log holds it.
struct FrameRecord : LineFrame {
    int64_t timeUs = 0; // microseconds since 1970-01-01 00:00 UTC
    Direction dir = Direction::Rx;

    bool operator==(const FrameRecord &) const = default;
};

} // namespace orvessa
