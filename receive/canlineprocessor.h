#pragma once

#include "common/decodedframe.h"
#include "grid/messagegrid.h"
#include "receive/linesink.h"
#include "receive/receiveoptions.h"

#include <string_view>

namespace orvessa {

// ProcessCanLine: the check-box gate, decoding into the window's one
// DecodedFrame, the identifier filter, counting, and the grid steps.
class CanLineProcessor final : public LineSink {
public:
    CanLineProcessor(MessageGrid &grid, const FilterSettings &filter);

    void processCanLine(std::string_view lineText) override;
    const DecodedFrame &frame() const { return m_frame; }
    // Forgets every decoded field, as before the first line.
    void clearFrame() { m_frame = {}; }

private:
    MessageGrid &m_grid;
    const FilterSettings &m_filter;
    DecodedFrame m_frame;
};

} // namespace orvessa
