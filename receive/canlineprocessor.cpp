#include "receive/canlineprocessor.h"

#include "receive/filterrules.h"
#include "receive/framedecoder.h"

namespace orvessa {

namespace {

std::string_view trimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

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
    if (accepted)
        m_grid.countAcceptedFrame();
    m_grid.postFrameToGrid(m_frame, accepted, line);
}

} // namespace orvessa
