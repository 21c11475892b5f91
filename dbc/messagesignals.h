#pragma once

#include "dbc/dbcmodel.h"
#include "dbc/signalcodec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvessa {

// What a view shows of one message's signals as its frames arrive: the
// signals in force in the latest frame, and for every signal the least and
// greatest physical value seen since the last reset. Every frame counts
// towards those, not only the ones a screen tick shows.
class MessageSignals {
public:
    explicit MessageSignals(const DbcMessage &message);

    void update(const uint8_t *data, size_t length, SignalDecoder &decoder);
    void reset();

    const DbcMessage &message() const { return *m_message; }
    // In force in the latest frame, in the message's order; a signal whose
    // bytes did not arrive is listed without a value.
    const std::vector<SignalReading> &latest() const { return m_latest; }
    bool seen(size_t signal) const { return m_seen[signal]; }
    double minimum(size_t signal) const { return m_minimum[signal]; }
    double maximum(size_t signal) const { return m_maximum[signal]; }
    uint64_t frames() const { return m_frames; }

private:
    const DbcMessage *m_message;
    std::vector<SignalReading> m_latest;
    std::vector<double> m_minimum;
    std::vector<double> m_maximum;
    std::vector<uint8_t> m_seen;
    uint64_t m_frames = 0;
};

// A physical value for people: its shortest exact digits with the given
// decimal point, and the unit after a blank ("12.5 °C"); where the value
// table has a text for the raw value, that text alone.
std::string readingText(const DbcSignal &signal, const SignalReading &reading, char decimalPoint);

} // namespace orvessa
