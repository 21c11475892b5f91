// The DBC reader, and decoding frames of what it read.
//
// Input: the bytes of a file.
#include "dbc/dbcdatabase.h"
#include "dbc/signalcodec.h"
#include "dbc/signaldraft.h"
#include "fuzz/fuzzsupport.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

using namespace orvessa;

namespace {

// Checks what the decoder and the draft rely on when they index by a message's fields: signals
// that lie within its bytes, multiplexor indexes that point at real multiplexors, and an order in
// which switches can be settled in one pass.
void checkMessage(const DbcMessage &m)
{
    const std::string name = "message " + m.name;
    FUZZ_CHECK(m.extended ? m.id <= 0x1FFFFFFFu : m.id <= 0x7FFu, name + " has an identifier of neither kind");
    FUZZ_CHECK(m.length >= 0 && m.length <= 64, name);
    FUZZ_CHECK(m.name != "VECTOR__INDEPENDENT_SIG_MSG", name);
    FUZZ_CHECK(m.file == "f.dbc", name);
    std::set<std::string> names;
    bool multiplexed = false;
    for (size_t i = 0; i < m.signalList.size(); ++i) {
        const DbcSignal &s = m.signalList[i];
        const std::string where = name + " signal " + s.name;
        // insert reports false for a name already in the set, which is how a duplicate shows.
        FUZZ_CHECK(names.insert(s.name).second, where + " twice");
        FUZZ_CHECK(s.length >= 1 && s.length <= 64, where);
        FUZZ_CHECK(s.placement.byteEnd <= m.length && s.placement.firstByte < s.placement.byteEnd, where);
        FUZZ_CHECK(s.type != ValueType::Float || s.length == 32, where);
        FUZZ_CHECK(s.type != ValueType::Double || s.length == 64, where);
        // A factor of 0 would give every raw value the same physical value, leaving no way back
        // from a typed one.
        FUZZ_CHECK(s.factor != 0, where);
        FUZZ_CHECK(std::is_sorted(s.valueTexts.begin(), s.valueTexts.end(),
                                  [](const auto &a, const auto &b) { return a.first < b.first; }),
                   where + " value texts out of order");
        // The multiplexor is an index into signalList, negative for a signal that depends on none.
        // A signal may not name itself.
        if (s.multiplexor >= 0) {
            multiplexed = true;
            FUZZ_CHECK(size_t(s.multiplexor) < m.signalList.size() && s.multiplexor != int(i)
                           && m.signalList[size_t(s.multiplexor)].isMultiplexor && !s.muxRanges.empty(),
                       where + " depends on no multiplexor");
        }
    }
    FUZZ_CHECK(multiplexed == m.multiplexed, name);
    // Each switch comes after the one it depends on.
    std::set<int> seen;
    // With signal 2 depending on signal 0, the order 0, 2 passes and 2, 0 fails. Switches that
    // depend on each other in a ring cannot pass in any order.
    for (uint16_t k : m.switchOrder) {
        FUZZ_CHECK(k < m.signalList.size() && m.signalList[k].isMultiplexor, name);
        const int parent = m.signalList[k].multiplexor;
        FUZZ_CHECK(parent < 0 || seen.count(parent), name + ": a switch before the one it depends on");
        seen.insert(k);
    }
}

void checkDecoding(const DbcMessage &m)
{
    SignalDecoder decoder;
    std::vector<SignalReading> readings;
    // 64 bytes cover the longest message checkMessage allows, so decoding at the message's own
    // length stays within the buffer.
    uint8_t frame[64];
    // The fills give multiplexors different values: all bits clear, all bits set, and a mixture.
    for (const uint8_t fill : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x5A)}) {
        std::fill(std::begin(frame), std::end(frame), fill);
        // The fixed lengths may fall short of the message's length or exceed it, so both cut and
        // overlong frames are decoded.
        for (size_t length : {size_t(0), size_t(3), size_t(8), size_t(m.length)}) {
            decoder.decode(m, frame, length, readings);
            // Starting at -1 and demanding a strict rise proves the order and also that no signal
            // is read twice.
            int last = -1;
            for (const SignalReading &r : readings) {
                FUZZ_CHECK(int(r.signal) > last, "readings out of the message's order in " + m.name);
                last = r.signal;
                const DbcSignal &s = m.signalList[r.signal];
                // A signal counts as present only when its last byte was received: one with
                // byteEnd 4 is absent at length 3 and present at length 8.
                FUZZ_CHECK(r.present == (s.placement.byteEnd <= length), m.name + "." + s.name);
                if (m.signalList[r.signal].multiplexor < 0)
                    continue;
                // A multiplexed signal in force has its multiplexor in force, with a value of its ranges.
                const auto sw = std::find_if(readings.begin(), readings.end(), [&](const SignalReading &x) {
                    return x.signal == uint16_t(s.multiplexor);
                });
                FUZZ_CHECK(sw != readings.end() && sw->present, m.name + "." + s.name + " without its multiplexor");
                // The ranges are compared with the selector as unsigned, so a negative raw value
                // becomes a very large one.
                const uint64_t selector = uint64_t(sw->raw);
                FUZZ_CHECK(std::any_of(s.muxRanges.begin(), s.muxRanges.end(),
                                       [&](const auto &range) {
                                           return selector >= range.first && selector <= range.second;
                                       }),
                           m.name + "." + s.name + " in force for another multiplexor value");
            }
        }
    }
}

// A frame composed from typed values: the bytes have the message's length,
// the signals in force are those a decoding of the bytes finds, and each
// typed value's raw value is what the bytes hold.
void checkDraft(const DbcMessage &m, std::string_view bytes)
{
    SignalDraft draft(m);
    for (size_t i = 0; i < m.signalList.size(); ++i) {
        // Each signal gets a different slice of the file as its text. In a file of 10 bytes,
        // signal 3 starts at 21 % 10 = 1 and takes 4 bytes; substr shortens a slice that would run
        // past the end.
        const size_t at = bytes.empty() ? 0 : (i * 7) % bytes.size();
        draft.setText(i, bytes.substr(at, 1 + i % 5));
    }
    FUZZ_CHECK(draft.bytes().size() == size_t(m.length), m.name + ": composed bytes of another length");
    // A fresh decoder works out the signals in force independently of the one the draft keeps, so
    // state held over in the draft would show as a difference.
    SignalDecoder decoder;
    std::vector<SignalReading> readings;
    decoder.decode(m, draft.bytes().data(), draft.bytes().size(), readings);
    std::vector<uint8_t> inForce(m.signalList.size(), 0);
    for (const SignalReading &r : readings)
        inForce[r.signal] = 1;
    for (size_t i = 0; i < m.signalList.size(); ++i)
        FUZZ_CHECK(draft.inForce(i) == bool(inForce[i]), m.name + "." + m.signalList[i].name + " in force apart");
    // The formula counts one digit for the length, hence the limit of 8 bytes. A standard message
    // of 2 bytes gives 1 + 3 + 1 + 4 = 9 characters.
    if (m.length <= 8 && draft.refusal().empty())
        FUZZ_CHECK(draft.line().size() == 1 + (m.extended ? 8u : 3u) + 1 + 2 * size_t(m.length),
                   m.name + ": a line of another length");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const int lines = int(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    DbcDatabase db;
    const DbcFileReport &report = db.addBytes(bytes, "f.dbc");
    for (const DbcError &e : report.errors)
        FUZZ_CHECK(e.file == "f.dbc" && e.line >= 1 && e.line <= lines && !e.what.empty(), e.text());
    // The bound goes one way only: the database may hold fewer messages than the report counts.
    FUZZ_CHECK(size_t(report.messages) >= db.messageCount(), "more messages than the file gave");
    for (const DbcMessage *m : db.messages()) {
        // Getting the same pointer back means that no two listed messages share both identifier
        // and kind.
        FUZZ_CHECK(db.find(m->id, m->extended) == m, "message " + m->name + " not found by its identifier");
        // The structure is checked first because the two checks after it index signals and size
        // buffers by these fields.
        checkMessage(*m);
        checkDecoding(*m);
        checkDraft(*m, bytes);
    }
    return 0;
}
