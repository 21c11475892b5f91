#pragma once

#include "dbc/dbcmodel.h"
#include "dbc/signalcodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

// A frame of one message being composed from typed signal values: each
// signal's text read as a physical value (or a text of its value table),
// checked against its range and its length, and the bytes it gives. Bits no
// signal covers keep the bytes the composing starts from.
class SignalDraft {
public:
    enum class Problem { None, Empty, NotANumber, BeyondLength, OutOfRange };

    explicit SignalDraft(const DbcMessage &message);

    const DbcMessage &message() const { return *m_message; }
    // The bytes the signals are written over; zero until given.
    void setBaseBytes(const std::vector<uint8_t> &bytes);
    // A signal's typed text; an empty one keeps the signal's bits as the base has them.
    void setText(size_t signal, std::string_view text);
    const std::string &text(size_t signal) const { return m_texts[signal]; }
    Problem problem(size_t signal) const { return m_problems[signal]; }
    // The raw value the text gives, where it gives one.
    std::optional<int64_t> raw(size_t signal) const { return m_raws[signal]; }
    // Whether the signal is in force in the bytes composed (a multiplexed
    // signal only with its multiplexor's value).
    bool inForce(size_t signal) const { return m_inForce[signal]; }

    const std::vector<uint8_t> &bytes() const { return m_bytes; }
    // Why the frame cannot be sent as typed; empty when it can.
    std::string refusal() const;
    // The converter's line for the frame, without its carriage return.
    std::string line() const;

private:
    void compose();

    const DbcMessage *m_message;
    std::vector<uint8_t> m_base;
    std::vector<std::string> m_texts;
    std::vector<std::optional<int64_t>> m_raws;
    std::vector<Problem> m_problems;
    std::vector<uint8_t> m_inForce;
    std::vector<uint8_t> m_bytes;
    SignalDecoder m_decoder;
};

// A physical value typed with '.' as the decimal point, with an optional
// sign and exponent; none for any other text.
std::optional<long double> readPhysical(std::string_view text);

// "outside its range [0, 250]" and the like, for a signal and its problem.
std::string draftProblemText(const DbcSignal &signal, SignalDraft::Problem problem);

} // namespace orvessa
