/*
 * Keeps a message's typed texts and the data bytes they give in step. setText turns a text into a
 * raw value or a problem, and each change of a text or of the base bytes ends in compose, which
 * rebuilds the bytes and then decodes them to learn which signals are in force. refusal reads
 * those flags together with the problems, and line prints the bytes last composed. The per-signal
 * vectors share the index of the message's signalList, and the message must outlive the draft,
 * which holds only a pointer to it.
 */
#include "dbc/signaldraft.h"

#include "dbc/signalcomposer.h"

#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

namespace orvessa {

namespace {

std::string shortest(double value)
{
    // Fifteen significant digits hide binary rounding: 0.1 prints as "0.1", not
    // "0.10000000000000001".
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.15g", value);
    return digits;
}

} // namespace

std::optional<long double> readPhysical(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    // Letting only these characters through keeps out "inf", "nan" and hexadecimal forms before
    // the stream sees them.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    std::istringstream in{std::string(text)};
    // The classic locale reads '.' as the decimal point whatever the program's global locale is.
    in.imbue(std::locale::classic());
    long double value = 0;
    in >> value;
    // Text left over after the number refuses the whole: "1.2.3" stops at the second point, short
    // of the end.
    if (in.fail() || !in.eof() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string draftProblemText(const DbcSignal &signal, SignalDraft::Problem problem)
{
    switch (problem) {
    case SignalDraft::Problem::None:
    case SignalDraft::Problem::Empty: return {};
    case SignalDraft::Problem::NotANumber: return "no number, nor a text of its value table";
    case SignalDraft::Problem::BeyondLength:
        return "does not fit its " + std::to_string(signal.length) + (signal.isSigned ? " signed bits" : " bits");
    case SignalDraft::Problem::OutOfRange:
        return "outside its range [" + shortest(signal.minimum) + ", " + shortest(signal.maximum) + "]";
    }
    return {};
}

SignalDraft::SignalDraft(const DbcMessage &message)
    : m_message(&message),
      m_texts(message.signalList.size()),
      m_raws(message.signalList.size()),
      m_problems(message.signalList.size(), Problem::Empty),
      m_inForce(message.signalList.size(), 0)
{
    compose();
}

void SignalDraft::setBaseBytes(const std::vector<uint8_t> &bytes)
{
    // The base stays apart from the composed bytes, so emptying a text later brings back the bits
    // it had replaced.
    m_base = bytes;
    compose();
}

void SignalDraft::setText(size_t signal, std::string_view text)
{
    if (signal >= m_texts.size())
        return;
    const DbcSignal &s = m_message->signalList[signal];
    m_texts[signal] = std::string(text);
    // The former raw value goes first; a text that fails below then leaves the signal without one,
    // and its bits stay as in the base.
    m_raws[signal].reset();
    std::string_view trimmed = text;
    while (!trimmed.empty() && trimmed.front() == ' ')
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.remove_suffix(1);
    if (trimmed.empty()) {
        m_problems[signal] = Problem::Empty;
        compose();
        return;
    }
    // A text of the value table stands for its raw value.
    for (const auto &[raw, name] : s.valueTexts)
        if (name == trimmed) {
            // The table comes before the number reading, so a table text "5" standing for raw 2
            // gives 2. The minimum and maximum are not applied to it.
            m_raws[signal] = raw;
            m_problems[signal] = Problem::None;
            compose();
            return;
        }
    const std::optional<long double> physical = readPhysical(trimmed);
    if (!physical) {
        m_problems[signal] = Problem::NotANumber;
    } else {
        const std::optional<int64_t> raw = rawForPhysical(s, *physical);
        if (!raw) {
            m_problems[signal] = Problem::BeyondLength;
        } else {
            m_raws[signal] = raw;
            // A value outside the range keeps its raw value and still shows in the bytes. With 8
            // unsigned bits, factor 0.5, offset 0 and maximum 100, 120 gives raw 240 and
            // OutOfRange, while 200 would need raw 400 and is BeyondLength.
            m_problems[signal] = s.inRange(double(*physical)) ? Problem::None : Problem::OutOfRange;
        }
    }
    compose();
}

void SignalDraft::compose()
{
    m_bytes = m_base;
    m_bytes.resize(size_t(std::max(0, m_message->length)), 0);
    composeFrame(*m_message, m_raws, m_bytes);
    // The flags come from the finished bytes, not from the texts, because a multiplexor left empty
    // still selects signals through the base's bits.
    std::vector<SignalReading> readings;
    m_decoder.decode(*m_message, m_bytes.data(), m_bytes.size(), readings);
    std::fill(m_inForce.begin(), m_inForce.end(), 0);
    for (const SignalReading &r : readings)
        m_inForce[r.signal] = 1;
}

std::string SignalDraft::refusal() const
{
    if (m_message->beyondClassic())
        return m_message->name + " is " + std::to_string(m_message->length)
               + " bytes long: the converter sends at most 8";
    // A bad text of a signal not in force does not block the frame. The first problem in signal
    // order is the one reported.
    for (size_t i = 0; i < m_problems.size(); ++i) {
        const Problem p = m_problems[i];
        if (p != Problem::None && p != Problem::Empty && m_inForce[i])
            return m_message->signalList[i].name + ": " + draftProblemText(m_message->signalList[i], p);
    }
    return {};
}

std::string SignalDraft::line() const
{
    char head[16];
    // With at most 8 bytes the length takes one digit. Standard identifier 0x123 with bytes 0A FF
    // gives "t12320AFF".
    std::snprintf(head, sizeof head, m_message->extended ? "e%08X%d" : "t%03X%d", unsigned(m_message->id),
                  int(m_bytes.size()));
    std::string out = head;
    static const char kDigits[] = "0123456789ABCDEF";
    for (const uint8_t b : m_bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

} // namespace orvessa
