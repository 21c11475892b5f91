#pragma once

#include "common/counterclock.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvessa {

// Shown instead of seconds while no counter origin has been taken (the port
// was never opened with the open button, or the counter is not supported).
inline constexpr const char *kNoOriginStamp = "n/a";

// The longest stamp: a sign, twenty digits of seconds, the separator and six digits.
inline constexpr size_t kMaxStampLength = 28;

// (now - start) / freq seconds as "0.000000": at least one digit before the
// decimal separator, six after it, rounded half away from zero.
std::string formatElapsed(int64_t counterNow, int64_t counterStart, int64_t counterFreq,
                          char decimalPoint);

// The time since the port was opened, shared by the list items and the grid.
class ElapsedStamp {
public:
    ElapsedStamp(CounterClock &clock, char decimalPoint) : m_clock(clock), m_decimalPoint(decimalPoint) {}

    // Reads the counter into counterNow and forms the text, which stays
    // valid until the next take. A failed reading keeps the earlier counterNow.
    std::string_view take();

    // The reading taken at a line's end stands for the whole line: while it
    // is held, lineStamp() gives its text again rather than reading anew, so
    // the table's stamp of a line is that of its List2 item and costs no
    // second reading. Unheld, as for a table fed without the line assembler,
    // lineStamp() takes a reading of its own.
    void holdLineReading() { m_lineHeld = true; }
    void releaseLineReading() { m_lineHeld = false; }
    std::string_view lineStamp() { return m_lineHeld ? text() : take(); }

    CounterClock &clock() { return m_clock; }
    int64_t counterNow() const { return m_counterNow; }
    int64_t counterStart() const { return m_counterStart; }
    int64_t counterFreq() const { return m_counterFreq; }
    void setCounterStart(int64_t value)
    {
        m_counterStart = value;
        forgetText();
    }
    void setCounterFreq(int64_t value)
    {
        m_counterFreq = value;
        forgetText();
    }
    char decimalPoint() const { return m_decimalPoint; }

private:
    std::string_view text() const { return {m_text.data() + m_textBegin, m_text.size() - m_textBegin}; }
    void forgetText()
    {
        m_sameFrom = 1;
        m_sameUntil = 0;
    }

    CounterClock &m_clock;
    char m_decimalPoint = '.';
    int64_t m_counterNow = 0;
    int64_t m_counterStart = 0;
    int64_t m_counterFreq = 0;
    // The last text, and the counter values from..until (both included)
    // that give it too: readings a microsecond apart share it, so it is
    // formed once for all of them. Empty while from > until.
    std::array<char, kMaxStampLength> m_text{};
    uint8_t m_textBegin = 0;
    int64_t m_sameFrom = 1;
    int64_t m_sameUntil = 0;
    bool m_lineHeld = false;
};

} // namespace orvessa
