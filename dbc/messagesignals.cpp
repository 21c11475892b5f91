#include "dbc/messagesignals.h"

#include <charconv>
#include <cmath>

namespace orvessa {

MessageSignals::MessageSignals(const DbcMessage &message)
    : m_message(&message),
      m_minimum(message.signalList.size(), 0),
      m_maximum(message.signalList.size(), 0),
      m_seen(message.signalList.size(), 0)
{
}

void MessageSignals::update(const uint8_t *data, size_t length, SignalDecoder &decoder)
{
    decoder.decode(*m_message, data, length, m_latest);
    ++m_frames;
    for (const SignalReading &r : m_latest) {
        if (!r.present || std::isnan(r.value))
            continue;
        if (!m_seen[r.signal]) {
            m_seen[r.signal] = 1;
            m_minimum[r.signal] = m_maximum[r.signal] = r.value;
        } else if (r.value < m_minimum[r.signal]) {
            m_minimum[r.signal] = r.value;
        } else if (r.value > m_maximum[r.signal]) {
            m_maximum[r.signal] = r.value;
        }
    }
}

void MessageSignals::reset()
{
    m_latest.clear();
    std::fill(m_seen.begin(), m_seen.end(), 0);
    m_frames = 0;
}

std::string readingText(const DbcSignal &signal, const SignalReading &reading, char decimalPoint)
{
    if (!reading.present)
        return {};
    if (const std::string *text = signal.valueText(reading.raw))
        return *text;
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, reading.value).ptr;
    std::string out(digits, end);
    if (decimalPoint != '.')
        for (char &c : out)
            if (c == '.')
                c = decimalPoint;
    if (!signal.unit.empty()) {
        out += ' ';
        out += signal.unit;
    }
    return out;
}

} // namespace orvessa
