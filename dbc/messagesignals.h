#pragma once

#include "dbc/dbcmodel.h"
#include "dbc/signalcodec.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

// What a view shows of one message's signals as its frames arrive: the
// signals in force in the latest frame, and for every signal the least and
// greatest physical value seen since the last reset. Every frame counts
// towards those, not only the ones a screen tick shows.
//
// A frame costs a shift, a mask and two comparisons for each signal whose
// bytes changed since the last frame (one whose bits stay can change no
// extreme): the plan of where each signal lies is packed at construction,
// the extremes of a plain integer signal are kept as raw values (its
// physical value rises or falls with the raw one, so the raw extremes give
// the physical ones exactly), and the latest frame's readings are decoded
// only when asked for. Multiplexed messages are decoded in full at every
// frame, and signals whose value does not follow the raw one that simply
// are worked out in full whenever their bytes change.
class MessageSignals {
public:
    explicit MessageSignals(const DbcMessage &message);

    void update(const uint8_t *data, size_t length, SignalDecoder &decoder);
    void reset();

    const DbcMessage &message() const { return *m_message; }
    // In force in the latest frame, in the message's order; a signal whose
    // bytes did not arrive is listed without a value. Decoded on the first
    // call after a frame, so one thread reads it, the one that updates.
    const std::vector<SignalReading> &latest() const;
    // The physical value of one signal in the latest frame; none when it is
    // not in force or its bytes did not arrive.
    std::optional<double> latestValue(size_t signal) const;
    bool seen(size_t signal) const;
    double minimum(size_t signal) const;
    double maximum(size_t signal) const;
    uint64_t frames() const { return m_frames; }

private:
    // One signal's place in the frame and its extremes. Kinds: the raw value
    // read from the little- or big-endian word, or the physical value
    // decoded in full.
    enum Kind : uint8_t { kRawIntel, kRawMotorola, kDecoded };
    struct Slot {
        uint8_t kind = kDecoded;
        uint8_t shift = 0;   // from bit 0 of the word
        uint8_t cut = 0;     // 64 - length: the signal's bits are ~0 >> cut
        uint8_t extend = 0;  // 64 - length for a signed signal, to extend its sign; else 0
        uint8_t byteEnd = 0; // the frame holds the signal from this many bytes on
        bool isSigned = false;
        // Raw kinds: the raw value with its top bit flipped for an unsigned
        // signal, so both orders compare as signed numbers; low > high
        // while none was seen. Decoded: the physical value.
        union {
            int64_t key;
            double value;
        } low, high;
    };

    void clearExtremes();
    // Counts signal i of a frame whose first 8 bytes are the words, little- and big-endian.
    void count(size_t i, const uint64_t words[2], const uint8_t *data, size_t length);
    void updateDecoded(const uint8_t *data, size_t length, SignalDecoder &decoder);
    double rawValue(size_t signal, int64_t key) const;

    const DbcMessage *m_message;
    // The message's own, kept here so that a frame reads nothing of the message.
    bool m_multiplexed;
    std::vector<Slot> m_slots;
    std::vector<uint8_t> m_seen; // for decoded slots
    // The signals each of the first 8 bytes holds a bit of, as bits by
    // signal index; known where the message has at most 64 signals.
    std::array<uint64_t, 8> m_signalsOfByte{};
    bool m_byteSignalsKnown = false;
    // The latest frame's bytes, for its readings and to tell which signals
    // the next frame changes; a longer frame is decoded at once.
    std::array<uint8_t, 8> m_data{};
    size_t m_length = 0;
    bool m_dataKept = false;
    bool m_hasFrame = false;
    mutable bool m_latestStale = false;
    mutable std::vector<SignalReading> m_latest;
    uint64_t m_frames = 0;
};

// A physical value for people: its shortest exact digits with the given
// decimal point, and the unit after a blank ("12.5 °C"); where the value
// table has a text for the raw value, that text alone.
std::string readingText(const DbcSignal &signal, const SignalReading &reading, char decimalPoint);

} // namespace orvessa
