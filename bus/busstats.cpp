/*
 * Keeps the totals of the line and one row per direction, kind and identifier. Received and sent
 * lines update the totals first, and those that read as frames then pass through count, which
 * finds the row by an open-addressed table and updates its data, intervals and rate. Rows are only
 * appended until a restart, so their indexes stay valid; past the cap new identifiers share one
 * row. A run number marks unbroken stretches, so that no interval is measured across a break.
 */
#include "bus/busstats.h"

#include "common/lineformat.h"
#include "dbc/dbcmodel.h"

#include <algorithm>

namespace orvessa {

namespace {

constexpr int64_t kSecondNs = 1'000'000'000;
// The table size must stay a power of two, as size - 1 serves as the mask; grow keeps this by
// doubling.
constexpr size_t kFirstSlots = 4096;

// Identifiers take 29 bits; the kind and direction the three above them.
uint32_t rowKey(const BusFrame &frame, bool sent)
{
    return frame.id | uint32_t(frame.extended) << 29 | uint32_t(frame.remote) << 30 | uint32_t(sent) << 31;
}

size_t slotOf(uint32_t key, size_t mask) { return size_t((key * 0x9E3779B1u) ^ (key >> 15)) & mask; }

} // namespace

bool BusRow::silent(int64_t nowNs) const
{
    if (lastNs == kNever)
        return false;
    // The file's period comes first, then the measured mean, then none. A period of 700 ms makes a
    // row silent after 1.4 s, one of 100 ms only after the full second.
    const int64_t period = cycleNs > 0 ? cycleNs : intervals.count() ? int64_t(intervals.meanNs()) : 0;
    return nowNs - lastNs > std::max<int64_t>(2 * period, kSecondNs);
}

BusStats::BusStats(size_t maxRows) : m_maxRows(maxRows)
{
    restart();
}

void BusStats::restart()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_slots.assign(kFirstSlots, Slot{});
    m_other = {};
    m_other.other = true;
    m_totals = {};
    m_pendingBytes = 0;
    ++m_run;
    ++m_restarts;
}

void BusStats::bytesReceived(size_t count)
{
    m_totals.bytes += count;
    m_pendingBytes += uint32_t(count);
}

void BusStats::lineReceived(std::string_view line, int64_t nowNs)
{
    lineReceived(readFrameLine(line), nowNs);
}

void BusStats::lineReceived(const LineReading &reading, int64_t nowNs)
{
    // Bytes arrive without a time, so they wait here and enter the rate at this line's time,
    // whether or not it is a frame.
    if (m_pendingBytes) {
        m_totals.byteRate.add(nowNs, m_pendingBytes);
        m_pendingBytes = 0;
    }
    const std::optional<BusFrame> frame = busFrameOf(reading);
    if (!frame) {
        ++m_totals.noFrames;
        m_totals.noFrameRate.add(nowNs);
        return;
    }
    ++m_totals.frames;
    m_totals.frameRate.add(nowNs);
    if (frame->extended) {
        ++m_totals.extended;
        m_totals.extendedRate.add(nowNs);
    } else {
        ++m_totals.standard;
        m_totals.standardRate.add(nowNs);
    }
    if (frame->remote) {
        ++m_totals.remote;
        m_totals.remoteRate.add(nowNs);
    }
    count(*frame, false, nowNs);
}

void BusStats::lineSent(std::string_view line, int64_t nowNs)
{
    lineSent(line, readFrameLine(line), nowNs);
}

void BusStats::lineSent(std::string_view line, const LineReading &reading, int64_t nowNs)
{
    // The line comes without its carriage return, which is counted back in. Lines that are no
    // frames count as sent bytes too.
    const uint32_t wire = uint32_t(line.size() + 1);
    m_totals.sentBytes += wire;
    m_totals.sentByteRate.add(nowNs, wire);
    const std::optional<BusFrame> frame = busFrameOf(reading);
    if (!frame)
        return;
    ++m_totals.sentFrames;
    m_totals.sentFrameRate.add(nowNs);
    count(*frame, true, nowNs);
}

void BusStats::count(const BusFrame &frame, bool sent, int64_t nowNs)
{
    BusRow &row = rowFor(frame, sent);
    // Only two frames of the same run give an interval; after breakLine the row's first frame just
    // sets a new starting time.
    if (row.count > 0 && row.lastRun == m_run && row.lastNs != kNever)
        row.intervals.add(nowNs - row.lastNs);
    if (row.count > 0) {
        // Only bytes present in both frames are compared, so a byte that appears or vanishes with
        // a length change is not marked as changed.
        const size_t both = std::min(row.size, frame.size);
        for (size_t b = 0; b < both; ++b)
            if (row.data[b] != frame.data[b])
                row.changedNs[b] = nowNs;
    }
    row.dlc = frame.dlc;
    row.size = frame.size;
    row.data = frame.data;
    // The shared row shows the identity of whichever frame reached it last.
    if (row.other) {
        row.id = frame.id;
        row.extended = frame.extended;
        row.remote = frame.remote;
    }
    ++row.count;
    row.lastNs = nowNs;
    row.lastRun = m_run;
    row.rate.add(nowNs);
}

BusRow &BusStats::rowFor(const BusFrame &frame, bool sent)
{
    const uint32_t key = rowKey(frame, sent);
    const size_t mask = m_slots.size() - 1;
    // Probing ends at the first empty slot, and there is one because the table is kept at most
    // half full.
    for (size_t slot = slotOf(key, mask);; slot = (slot + 1) & mask) {
        const Slot held = m_slots[slot];
        if (held.row == 0)
            break;
        if (held.key == key)
            return m_rows[held.row - 1];
    }
    // The cap is tested after the search, so identifiers that have a row go on being counted in
    // it.
    if (m_rows.size() >= m_maxRows)
        return m_other;
    BusRow &row = m_rows.emplace_back();
    row.id = frame.id;
    row.extended = frame.extended;
    row.remote = frame.remote;
    row.sent = sent;
    if (!m_cycleNs.empty())
        if (const auto cycle = m_cycleNs.find(messageKey(frame.id, frame.extended)); cycle != m_cycleNs.end())
            row.cycleNs = cycle->second;
    // The new row is counted already: row 2049 doubles 4096 slots to 8192. This must come before
    // place, which would otherwise put the key in the table about to be replaced.
    if (m_rows.size() * 2 > m_slots.size())
        grow();
    place({key, uint32_t(m_rows.size())});
    return row;
}

void BusStats::setCycleTimes(std::unordered_map<uint32_t, int64_t> cycleNs)
{
    m_cycleNs = std::move(cycleNs);
    for (BusRow &row : m_rows) {
        const auto cycle = m_cycleNs.find(messageKey(row.id, row.extended));
        // Rows the new files give no period fall back to 0, and so to their measured mean.
        row.cycleNs = cycle == m_cycleNs.end() ? 0 : cycle->second;
    }
}

void BusStats::grow()
{
    // The slots hold their keys, so the table is made again from itself.
    std::vector<Slot> old(m_slots.size() * 2);
    // After the swap m_slots is the empty, doubled table. Each key is placed anew, since its slot
    // depends on the mask.
    old.swap(m_slots);
    for (const Slot &held : old)
        if (held.row != 0)
            place(held);
}

// Does not look for the key, so the caller must know it is absent, and needs at least one empty
// slot to end.
void BusStats::place(Slot held)
{
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = slotOf(held.key, mask);; slot = (slot + 1) & mask)
        if (m_slots[slot].row == 0) {
            m_slots[slot] = held;
            return;
        }
}

} // namespace orvessa
