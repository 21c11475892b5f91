#include "transmit/framesender.h"

#include "transmit/framecomposer.h"

namespace orvessa {

void FrameSender::reset()
{
    m_prefix = kStandardDataLetter;
    m_log.clear();
}

void FrameSender::fieldChanged(int index, const FieldTexts &fields)
{
    if (index == kModeField || index == kRtrField)
        m_prefix = orvessa::framePrefix(fields[kModeField], fields[kRtrField]);
}

std::optional<std::string> FrameSender::send(bool fieldMode, const FieldTexts &fields,
                                             std::string_view freeText)
{
    if (!m_comm.isOpen())
        return std::nullopt;
    std::optional<std::string> line =
        fieldMode ? composeFieldLine(fields, m_prefix) : std::optional<std::string>(freeText);
    if (!line)
        return std::nullopt;
    if (!m_comm.output(*line + '\r'))
        return std::nullopt;
    m_log += *line;
    m_log += ' ';
    if (m_log.size() > kLogLimit)
        m_log.clear();
    return line;
}

} // namespace orvessa
