/*
 * Takes one received line through gate, decoder, filter and grid, stopping early when no box is
 * checked or the line is no frame.
 */
#include "receive/canlineprocessor.h"

#include "common/blanks.h"
#include "receive/filterrules.h"
#include "receive/framedecoder.h"

namespace orvessa {

CanLineProcessor::CanLineProcessor(MessageGrid &grid, const FilterSettings &filter)
    : m_grid(grid), m_filter(filter)
{
}

void CanLineProcessor::processCanLine(std::string_view lineText)
{
    const int mode = filterMode(m_filter);
    if (mode == kFilterOff)
        return;
    const std::string_view line = trimBlanks(lineText);
    m_grid.prepareGridForLine();
    if (!decodeFrameLine(line, m_frame))
        return;
    const bool accepted = filterAccepts(m_filter, mode, m_frame.idText);
    // Counting comes before posting, which writes to the row and shows the total that this step
    // advances.
    if (accepted)
        m_grid.countAcceptedFrame();
    m_grid.postFrameToGrid(m_frame, accepted, line);
}

} // namespace orvessa
