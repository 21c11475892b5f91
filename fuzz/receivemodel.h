#pragma once

#include "common/displaybase.h"
#include "common/lineformat.h"
#include "receive/receiveoptions.h"

#include <array>
#include <cstdint>
#include <cstdio>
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
        msgCount = msgCount == std::numeric_limits<int32_t>::max() ? 0 : msgCount + 1;
        Row row;
        row[kNoCol] = std::to_string(gridRow - 1);
        row[kModeCol] = extended ? "1" : "0";
        if (const auto id = hexValue(m_idText))
            row[kIdCol] = base == DisplayBase::Hex ? upperHex(*id) : std::to_string(*id);
        row[kRtrCol] = remote ? "1" : "0";
        row[kDlcCol] = std::to_string(m_dlc);
        for (int i = 0; !remote && i < m_dlc; ++i) {
            const size_t at = firstDataPos(extended) + kByteDigits * size_t(i);
            if (const auto value = hexValue(at < line.size() ? line.substr(at, kByteDigits) : std::string_view()))
                m_slots[size_t(i)] = base == DisplayBase::Hex ? upperHex(*value) : std::to_string(*value);
            if (i < kMaxDlc)
                row[size_t(kFirstDataCol + i)] = m_slots[size_t(i)];
        }
        lastRow = row;
        return true;
    }

    void clearTable()
    {
        gridRow = 0;
        msgCount = 0;
        lastRow.reset();
    }

    int16_t gridRow = 0;
    int32_t msgCount = 0;
    // The row GridRow, once a frame has been written there since the table was last emptied.
    std::optional<Row> lastRow;

private:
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
        char text[16];
        std::snprintf(text, sizeof text, "%X", unsigned(value));
        return text;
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
    std::array<std::string, kMaxLengthDigit> m_slots;
};

} // namespace orvessa::fuzz
