#pragma once

#include "common/displaybase.h"
#include "common/lineformat.h"
#include "receive/receiveoptions.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa::fuzz {

// What the receive side must make of a byte stream, worked out apart from
// the program's own code: the lines, the decoded fields that lines leave
// behind, the filter verdict, the counters and the cells of the last row.
class ReceiveModel {
public:
    // The columns of a frame row before the stamp column, which is checked apart.
    using Row = std::array<std::string, kStampCol>;

    // Feeds a chunk; returns the lines it completes.
    std::vector<std::string> take(std::string_view chunk)
    {
        std::vector<std::string> done;
        for (const char c : chunk) {
            if (c == kLineEnd) {
                done.push_back(m_line);
                m_line.clear();
            } else if (m_line.size() < size_t(kMaxLineLength)) {
                m_line.push_back(c);
            }
        }
        return done;
    }
    void dropLine() { m_line.clear(); }
    size_t lineLength() const { return m_line.size(); }

    static bool gateOpen(const FilterSettings &filter)
    {
        return filter.allId || filter.idChecked[0] || filter.idChecked[1];
    }

    // A line past the gate; returns whether it starts with a frame letter.
    bool processLine(std::string_view line, const FilterSettings &filter, DisplayBase base)
    {
        if (gridRow == kGridLastRow) {
            gridRow = 1;
            lastRow.reset();
        }
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        const auto kind = line.empty() ? std::nullopt : frameKind(line.front());
        if (!kind)
            return false;
        const bool extended = kind->extended;
        const bool remote = kind->remote;
        if (const auto id = hexValue(line.substr(kIdPos, idDigits(extended))))
            m_idText = upperHex(*id);
        const size_t dlcAt = dlcPos(extended);
        if (dlcAt < line.size() && line[dlcAt] >= '0' && line[dlcAt] <= '0' + kMaxLengthDigit)
            m_dlc = line[dlcAt] - '0';
        if (!accepts(filter))
            return true;
        ++gridRow;
        ++accepted;
        msgCount = msgCount == std::numeric_limits<int32_t>::max() ? 0 : msgCount + 1;
        for (int i = 0; !remote && i < m_dlc; ++i) {
            const size_t at = firstDataPos(extended) + kByteDigits * size_t(i);
            if (const auto value = hexValue(at < line.size() ? line.substr(at, kByteDigits) : std::string_view()))
                m_slots[size_t(i)] = {*value, base};
        }
        // The texts are made only when the row is checked: most rows are
        // overwritten as the last row before that.
        lastRow = RowFacts{int16_t(gridRow - 1), extended, hexValue(m_idText), base, remote, m_dlc, m_slots};
        return true;
    }

    // The columns of the last accepted frame's row before the stamp column.
    Row row() const
    {
        Row row;
        const RowFacts &f = *lastRow;
        row[kNoCol] = std::to_string(f.number);
        row[kModeCol] = f.extended ? "1" : "0";
        if (f.id)
            row[kIdCol] = numberText(*f.id, f.base);
        row[kRtrCol] = f.remote ? "1" : "0";
        row[kDlcCol] = std::to_string(f.dlc);
        for (int i = 0; !f.remote && i < f.dlc && i < kMaxDlc; ++i)
            if (const Slot &slot = f.slots[size_t(i)]; slot.value)
                row[size_t(kFirstDataCol + i)] = numberText(*slot.value, slot.base);
        return row;
    }

    void clearTable()
    {
        gridRow = 0;
        msgCount = 0;
        lastRow.reset();
    }
    // GridRow moved on to an empty row, as if frames had filled the rows between.
    void skipTo(int16_t row)
    {
        gridRow = row;
        lastRow.reset();
    }

private:
    // A data byte slot as last written: the byte and the base shown then;
    // a slot never written is empty.
    struct Slot {
        std::optional<uint32_t> value;
        DisplayBase base = DisplayBase::Dec;
    };
    using Slots = std::array<Slot, kMaxLengthDigit>;
    struct RowFacts {
        int16_t number;
        bool extended;
        std::optional<uint32_t> id;
        DisplayBase base;
        bool remote;
        int dlc;
        Slots slots;
    };

public:
    int16_t gridRow = 0;
    int32_t msgCount = 0;
    // Frames past the filter so far.
    uint64_t accepted = 0;
    // What the row GridRow was made from, once a frame has been written
    // there since the table was last emptied.
    std::optional<RowFacts> lastRow;

private:
    static std::string numberText(uint32_t value, DisplayBase base)
    {
        return base == DisplayBase::Hex ? upperHex(value) : std::to_string(value);
    }
    static std::optional<uint32_t> hexValue(std::string_view s)
    {
        if (s.empty() || s.size() > 8)
            return std::nullopt;
        uint32_t value = 0;
        for (const char c : s) {
            uint32_t digit = 0;
            if (c >= '0' && c <= '9')
                digit = uint32_t(c - '0');
            else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                digit = uint32_t((c | 0x20) - 'a' + 10);
            else
                return std::nullopt;
            value = value * 16 + digit;
        }
        return value;
    }
    static std::string upperHex(uint32_t value)
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        char text[8];
        char *start = std::end(text);
        do {
            *--start = kDigits[value & 15];
            value >>= 4;
        } while (value != 0);
        return std::string(start, std::end(text));
    }
    bool boxMatches(const std::string &box) const
    {
        const auto wanted = hexValue(box);
        return !wanted || upperHex(*wanted) == m_idText;
    }
    bool accepts(const FilterSettings &filter) const
    {
        if (filter.allId)
            return true;
        if (filter.idChecked[0] && filter.idChecked[1])
            return boxMatches(filter.idText[0]) || boxMatches(filter.idText[1]);
        return boxMatches(filter.idText[filter.idChecked[0] ? 0 : 1]);
    }

    std::string m_line;
    std::string m_idText;
    int m_dlc = 0;
    Slots m_slots;
};

} // namespace orvessa::fuzz
