#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace orvessa {

// Counts over the last second, kept in sixteenths of a second: what is
// reported covers the current sixteenth and the fifteen before it. Fixed
// size, so a row per identifier stays small.
class RateWindow {
public:
    static constexpr int kSlots = 16;
    static constexpr int64_t kSlotNs = 1'000'000'000 / kSlots;

    void add(int64_t nowNs, uint32_t amount = 1)
    {
        const int64_t slot = slotOf(nowNs);
        if (slot > m_slot) {
            if (slot - m_slot >= kSlots)
                m_counts.fill(0);
            else
                for (int64_t s = m_slot + 1; s <= slot; ++s)
                    m_counts[size_t(s % kSlots)] = 0;
            m_slot = slot;
        }
        // A stamp from before the newest slot (a clock read that failed)
        // counts in the newest one.
        m_counts[size_t(m_slot % kSlots)] += amount;
    }

    uint64_t inLastSecond(int64_t nowNs) const
    {
        const int64_t now = slotOf(nowNs);
        uint64_t sum = 0;
        for (int64_t s = now - kSlots + 1; s <= m_slot && s <= now; ++s)
            if (s > m_slot - kSlots && s >= 0)
                sum += m_counts[size_t(s % kSlots)];
        return sum;
    }

private:
    static int64_t slotOf(int64_t ns) { return ns < 0 ? 0 : ns / kSlotNs; }

    std::array<uint32_t, kSlots> m_counts{};
    int64_t m_slot = -kSlots;
};

} // namespace orvessa
