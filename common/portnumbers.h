#pragma once

#include <array>
#include <cstdint>

namespace orvessa {

constexpr int kPortCount = 16;

// Entry i holds the port number that entry i of the port list stands for.
using PortNumbers = std::array<uint8_t, kPortCount>;

} // namespace orvessa
