#include "transmit/framesender.h"

#include "transmit/framecomposer.h"

namespace orvessa {

void FrameSender::reset()
{
    m_prefix = kStandardDataLetter;
    m_log.clear();
    m_refused = 0;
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
    switch (m_comm.output(*line + '\r')) {
    case SendOutcome::Sent:
        break;
    case SendOutcome::Busy:
        refuse();
        return std::nullopt;
    case SendOutcome::Failed:
        return std::nullopt;
    }
    if (m_watcher)
        m_watcher->lineSent(*line);
    m_log += *line;
    m_log += ' ';
    if (m_log.size() > kLogLimit)
        m_log.clear();
    return line;
}

void FrameSender::refuse()
{
    ++m_refused;
    if (m_watcher)
        m_watcher->sendRefused();
}

std::string FrameSender::refusedNotice() const
{
    if (m_refused == 0)
        return {};
    return "Line busy: " + std::to_string(m_refused) + (m_refused == 1 ? " send refused" : " sends refused");
}

} // namespace orvessa
