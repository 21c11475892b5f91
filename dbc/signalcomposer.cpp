#include "dbc/signalcomposer.h"

#include "dbc/signalcodec.h"

namespace orvessa {

SignalEntry signalEntry(const DbcSignal &signal, long double physical)
{
    SignalEntry entry;
    entry.raw = rawForPhysical(signal, physical);
    entry.inRange = signal.inRange(double(physical));
    return entry;
}

void composeFrame(const DbcMessage &message, const std::vector<std::optional<int64_t>> &raws,
                  std::vector<uint8_t> &bytes)
{
    if (bytes.size() < size_t(message.length))
        bytes.resize(size_t(message.length), 0);
    const auto &list = message.signalList;
    std::vector<uint8_t> switchOn(list.size(), 0);
    const auto selected = [&](const DbcSignal &s) {
        if (s.multiplexor < 0)
            return true;
        const DbcSignal &sw = list[size_t(s.multiplexor)];
        if (!switchOn[size_t(s.multiplexor)])
            return false;
        const uint64_t value = extractBits(sw, bytes.data(), bytes.size());
        for (const auto &[from, to] : s.muxRanges)
            if (value >= from && value <= to)
                return true;
        return false;
    };
    const auto write = [&](size_t i) {
        if (i < raws.size() && raws[i])
            insertBits(list[i], bitsFromRaw(list[i], *raws[i]), bytes.data(), bytes.size());
    };
    // The multiplexors first, each after the one it depends on.
    for (uint16_t k : message.switchOrder) {
        if (selected(list[k])) {
            write(k);
            switchOn[k] = 1;
        }
    }
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i].isMultiplexor && selected(list[i]))
            write(i);
}

} // namespace orvessa
