/*
 * Estimates how much of the output given to a serial line is still unsent, from the line's speed
 * and a clock alone. handedOver pushes m_idleAtNs forward, backlog turns the time left until then
 * back into bytes, and admits weighs that against the bound from setSettings. Callers must pass
 * times from the same clock throughout.
 */
#include "serial/outputbudget.h"

#include <algorithm>
#include <cmath>

namespace orvessa {

namespace {

double bitsPerCharacter(const LineSettings &s)
{
    const double stop = s.stopBits == LineSettings::StopBits::Two ? 2.0
        : s.stopBits == LineSettings::StopBits::OneAndHalf       ? 1.5
                                                                 : 1.0;
    // 8 data bits without parity and with one stop bit make 10 bits; 7 with parity and two stop
    // bits make 11.
    return 1.0 + s.dataBits + (s.parity == 'N' ? 0.0 : 1.0) + stop;
}

} // namespace

void OutputBudget::setSettings(const LineSettings &settings)
{
    m_bytesPerSecond = std::max(1.0, double(settings.baud) / bitsPerCharacter(settings));
    // At 115200 baud and 10 bits the line carries 11520 bytes a second and the bound is 2880. At
    // 1200 baud a quarter second is only 30 bytes, so the floor of 64 holds.
    m_bound = std::max(kFloorBytes, size_t(m_bytesPerSecond * kQueueSeconds));
}

void OutputBudget::handedOver(size_t bytes, int64_t nowNs)
{
    const double ns = double(bytes) / m_bytesPerSecond * 1e9;
    // Output joins the end of what is queued, or starts now when the line has gone idle. At 960
    // bytes a second, 96 bytes add 100 ms.
    m_idleAtNs = std::max(m_idleAtNs, nowNs) + std::llround(ns);
}

size_t OutputBudget::backlog(int64_t nowNs) const
{
    if (m_idleAtNs <= nowNs)
        return 0;
    // A part of a byte still under way counts as a byte; the rounding of
    // the nanoseconds does not.
    const double bytes = double(m_idleAtNs - nowNs) * m_bytesPerSecond / 1e9;
    return size_t(std::ceil(bytes - 1e-6));
}

bool OutputBudget::admits(size_t bytes, size_t waiting, int64_t nowNs) const
{
    // The two figures can count the same bytes, so adding them would count those twice.
    const size_t unsent = std::max(backlog(nowNs), waiting);
    return unsent == 0 || unsent + bytes <= m_bound;
}

int64_t OutputBudget::lineTimeMs(size_t bytes) const
{
    return int64_t(std::ceil(double(bytes) / m_bytesPerSecond * 1000.0));
}

} // namespace orvessa
