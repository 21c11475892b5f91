#pragma once

namespace orvessa {

// The bytes a second a serial line carries: each byte takes a start bit,
// its data bits, a parity bit unless there is none, and its stop bits.
// "921600,N,8,1" carries 92,160 bytes a second.
constexpr double lineBytesPerSecond(double baud, int dataBits, bool parity, double stopBits)
{
    const double bits = 1.0 + dataBits + (parity ? 1.0 : 0.0) + stopBits;
    return bits > 0 ? baud / bits : 0.0;
}

} // namespace orvessa
