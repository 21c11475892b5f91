#pragma once

#include "common/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

// Which identifiers the overview shows: hexadecimal identifiers and
// ranges, "100-1FF", separated by commas. An empty text shows all.
class IdFilter {
public:
    struct Range {
        uint32_t first;
        uint32_t last;
    };

    bool showsAll() const { return m_ranges.empty(); }
    bool shows(uint32_t id) const
    {
        if (m_ranges.empty())
            return true;
        for (const Range &r : m_ranges)
            if (id >= r.first && id <= r.last)
                return true;
        return false;
    }
    const std::vector<Range> &ranges() const { return m_ranges; }

    // The filter a text names, or what is wrong with the text.
    static Result<IdFilter> read(std::string_view text);

private:
    std::vector<Range> m_ranges;
};

} // namespace orvessa
