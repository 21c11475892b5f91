/*
 * Applies the collected statements to the messages already read, then completes each message.
 * Comments, value texts and cycle times are written into their message or signal at once. Value
 * types and multiplexor ranges wait in m_valueTypes and m_muxValues, keyed by the index of the
 * message and of the signal, until finish() checks them against the whole message. The list of
 * messages must not grow or be reordered in this phase, since indexes and pointers into it are in
 * use. A well-formed statement about an unknown message or signal has no effect.
 */
#include "dbc/dbcparsing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

// The statements that end with ';' (comments, value tables, attributes,
// value types, extended multiplexing), applied once every message is read,
// and the checks of each message as a whole.
namespace orvessa::dbcparsing {

// Finds a signal by the identifier as written in the file, bit 31 included. The owner is set as
// soon as the message is known, even when it has no such signal and the result is null; for an
// unknown message it is left as it was.
DbcSignal *Reader::findSignal(uint64_t rawId, const std::string &name, PendingMessage **owner)
{
    const auto it = m_byKey.find(uint32_t(rawId));
    // Without the range test the cast would wrap: 4294967552 would become 256 and hit a message it
    // does not name.
    if (rawId > 0xFFFFFFFFu || it == m_byKey.end())
        return nullptr;
    PendingMessage &pending = m_messages[it->second];
    if (owner)
        *owner = &pending;
    const int index = pending.message.signalIndex(name);
    return index < 0 ? nullptr : &pending.message.signalList[size_t(index)];
}

// Reads pairs up to the end of the statement. One bad pair sets ok to false and drops the whole
// list, so no signal gets part of its texts.
ValueTexts Reader::readValueTexts(Cursor &c, int line, bool &ok)
{
    ValueTexts texts;
    ok = true;
    while (!c.atEnd()) {
        int64_t raw = 0;
        uint64_t bits = 0;
        const DbcToken *value = c.next();
        const DbcToken *text = c.string();
        // Values of unsigned 64-bit signals past the signed range are kept as their bits.
        bool number = value && readSigned(value->text, raw);
        // 18446744073709551615 is too large for readSigned() but not for readUnsigned(), and is
        // stored as -1, which has the same 64 bits.
        if (!number && value && readUnsigned(value->text, bits)) {
            raw = int64_t(bits);
            number = true;
        }
        if (!number || !text) {
            error(line, "expected pairs of a whole number and a string, found " + quoted(value));
            ok = false;
            return {};
        }
        texts.emplace_back(raw, text->text);
    }
    // Sorted by the signed raw value; texts given for the same value keep the file's order.
    std::stable_sort(texts.begin(), texts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return texts;
}

void Reader::applyComment(Cursor &c, int line)
{
    const DbcToken *kind = c.word();
    if (!kind) {
        // A string right after CM_ is the comment on the file as a whole. It is accepted but not
        // stored.
        if (!c.string())
            error(line, c.failure("BU_, BO_, SG_, EV_ or a string after CM_"));
        return;
    }
    uint64_t rawId = 0;
    const bool byMessage = kind->is("BO_") || kind->is("SG_");
    if (byMessage && (!c.peek() || !readUnsigned(c.peek()->text, rawId))) {
        error(line, c.failure("a message identifier after CM_ " + kind->text));
        return;
    }
    if (byMessage)
        c.next();
    const DbcToken *signalName = kind->is("SG_") || kind->is("BU_") || kind->is("EV_") ? c.word() : nullptr;
    const DbcToken *text = c.string();
    // BO_ needs no name after the identifier, the other three kinds do. Comments on BU_ and EV_
    // are checked for their form but not kept.
    if (!text || !c.atEnd() || (!byMessage && !kind->is("BU_") && !kind->is("EV_"))
        || (!kind->is("BO_") && !signalName)) {
        error(line, "expected CM_ followed by BU_ <node>, BO_ <id>, SG_ <id> <signal> or EV_ <name>, then the "
                    "comment as a string");
        return;
    }
    if (kind->is("BO_")) {
        if (auto it = m_byKey.find(uint32_t(rawId)); rawId <= 0xFFFFFFFFu && it != m_byKey.end())
            m_messages[it->second].message.comment = text->text;
    } else if (kind->is("SG_")) {
        if (DbcSignal *s = findSignal(rawId, signalName->text))
            s->comment = text->text;
    }
}

// Handles both forms, VAL_ 100 Gear 0 "P" 1 "R" and VAL_ 100 Gear GearTable. A later VAL_ for the
// same signal replaces the texts of an earlier one.
void Reader::applyValues(Cursor &c, int line)
{
    uint64_t rawId = 0;
    if (!c.peek() || !readUnsigned(c.peek()->text, rawId)) {
        // The values of an environment variable: nothing of a frame.
        return;
    }
    c.next();
    const DbcToken *signalName = c.word();
    if (!signalName) {
        error(line, c.failure("the signal's name after VAL_ and the message identifier"));
        return;
    }
    ValueTexts texts;
    // Numbers are words too, so the first character decides: a digit or sign starts a list of
    // pairs, anything else is the name of a table. The cast to uint8_t is needed because isdigit
    // is undefined for negative values.
    if (c.peek() && c.peek()->kind == DbcToken::Word && !c.peek()->text.empty()
        && !(std::isdigit(uint8_t(c.peek()->text[0])) || c.peek()->text[0] == '-' || c.peek()->text[0] == '+')) {
        const DbcToken *table = c.next();
        const auto it = m_tables.find(table->text);
        if (it == m_tables.end() || !c.atEnd()) {
            error(line, "expected value pairs or the name of a VAL_TABLE_, found " + quoted(table));
            return;
        }
        // A copy, because several signals may name the same table.
        texts = it->second;
    } else {
        bool ok = true;
        texts = readValueTexts(c, line, ok);
        if (!ok)
            return;
    }
    if (DbcSignal *s = findSignal(rawId, signalName->text))
        s->valueTexts = std::move(texts);
}

// The cursor sees the tokens after the keyword and before ';'. The flags passed on tell apart the
// two statements that share a method.
void Reader::apply(const Statement &statement)
{
    Cursor c(statement.tokens);
    const int line = statement.line;
    const std::string &keyword = statement.keyword;
    if (keyword == "CM_")
        applyComment(c, line);
    else if (keyword == "VAL_")
        applyValues(c, line);
    else if (keyword == "VAL_TABLE_")
        applyValueTable(c, line);
    else if (keyword == "BA_" || keyword == "BA_DEF_DEF_")
        applyCycleTime(c, line, keyword == "BA_DEF_DEF_");
    else if (keyword == "SIG_VALTYPE_" || keyword == "SG_MUL_VAL_")
        applySignalStatement(c, line, keyword == "SIG_VALTYPE_");
}

void Reader::applyValueTable(Cursor &c, int line)
{
    const DbcToken *name = c.word();
    if (!name) {
        error(line, c.failure("the table's name after VAL_TABLE_"));
        return;
    }
    bool ok = true;
    ValueTexts texts = readValueTexts(c, line, ok);
    // A table defined twice keeps its last content, whichever side of a VAL_ it stands on, since
    // run() applies the tables first.
    if (ok)
        m_tables[name->text] = std::move(texts);
}

void Reader::applyCycleTime(Cursor &c, int line, bool byDefault)
{
    const DbcToken *attribute = c.string();
    if (!attribute || attribute->text != "GenMsgCycleTime")
        return;
    uint64_t rawId = 0;
    // The default names no object: BA_DEF_DEF_ "GenMsgCycleTime" 100 goes straight to the number,
    // while BA_ "GenMsgCycleTime" BO_ 256 20 has the message before it.
    if (!byDefault) {
        // The attribute of a message; one of a signal or node says nothing of the message.
        const DbcToken *object = c.word();
        if (object && !object->is("BO_"))
            return;
        if (!object || !c.peek() || !readUnsigned(c.peek()->text, rawId)) {
            error(line, "expected BA_ \"GenMsgCycleTime\" BO_ <id> <milliseconds>");
            return;
        }
        c.next();
    }
    double ms = 0;
    // The upper limit keeps the rounded value within int. Fractions are accepted and rounded, so
    // 12.5 becomes 13.
    if (!c.peek() || !readNumber(c.peek()->text, ms) || ms < 0 || ms > 1e9) {
        error(line, c.failure("the cycle time in milliseconds"));
        return;
    }
    const int value = int(std::lround(ms));
    // The default is only remembered here. finish() gives it to messages without a value of their
    // own, so the order of the two statements does not matter.
    if (byDefault)
        m_defaultCycle = value;
    else if (auto it = m_byKey.find(uint32_t(rawId)); rawId <= 0xFFFFFFFFu && it != m_byKey.end())
        m_messages[it->second].message.cycleTimeMs = value;
}

// SIG_VALTYPE_ <id> <signal> : <type> and SG_MUL_VAL_ <id> <signal> <multiplexor> <ranges>.
void Reader::applySignalStatement(Cursor &c, int line, bool valueType)
{
    const std::string keyword = valueType ? "SIG_VALTYPE_" : "SG_MUL_VAL_";
    uint64_t rawId = 0;
    if (!c.peek() || !readUnsigned(c.peek()->text, rawId)) {
        error(line, c.failure("a message identifier after " + keyword));
        return;
    }
    c.next();
    const DbcToken *signalName = c.word();
    if (!signalName) {
        error(line, c.failure("a signal's name after the message identifier"));
        return;
    }
    PendingMessage *owner = nullptr;
    DbcSignal *s = findSignal(rawId, signalName->text, &owner);
    // Indexes serve as the key because finish() can work out the same pair again. When the message
    // or signal is unknown the pair is a filler, and nothing is stored under it.
    const auto key = std::make_pair(owner ? size_t(owner - m_messages.data()) : 0,
                                    owner ? owner->message.signalIndex(signalName->text) : -1);
    if (valueType) {
        c.mark(':');
        const DbcToken *type = c.word();
        if (!type || (type->text != "0" && type->text != "1" && type->text != "2") || !c.atEnd()) {
            error(line, "expected the value type 0 (integer), 1 (float) or 2 (double), found " + quoted(type));
            return;
        }
        // The type is not checked against the signal's length yet; finish() does so and reports it
        // with the line kept here.
        if (s)
            m_valueTypes[key] = {type->text[0] - '0', line};
        return;
    }
    const DbcToken *switchName = c.word();
    if (!switchName) {
        error(line, c.failure("the multiplexor's name after the signal's"));
        return;
    }
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    while (!c.atEnd()) {
        const DbcToken *range = c.word();
        // The search starts at the second character, so a leading '-' is not taken for the
        // separator. For "3-5" the dash is at 1, which gives from 3 and to 5; a single value is
        // written 3-3.
        const size_t dash = range ? range->text.find('-', 1) : std::string::npos;
        uint64_t from = 0, to = 0;
        if (!range || dash == std::string::npos || !readUnsigned(std::string_view(range->text).substr(0, dash), from)
            || !readUnsigned(std::string_view(range->text).substr(dash + 1), to) || from > to) {
            error(line, "expected ranges of multiplexor values such as 3-5, found " + quoted(range));
            // The signal would otherwise seem present at the wrong multiplexor values, so the
            // message is given up.
            if (owner)
                owner->broken = true;
            return;
        }
        ranges.emplace_back(from, to);
        c.mark(',');
    }
    if (ranges.empty()) {
        error(line, "expected ranges of multiplexor values such as 3-5 after the multiplexor's name");
        if (owner)
            owner->broken = true;
        return;
    }
    if (!s)
        return;
    auto &entry = m_muxValues[key];
    // A new entry has an empty name. Further statements for the same signal add their ranges to
    // it, as long as they name the same multiplexor.
    if (!entry.first.empty() && entry.first != switchName->text) {
        error(line, "expected one multiplexor for the signal " + signalName->text + ", found " + entry.first
                        + " and " + switchName->text);
        owner->broken = true;
    }
    entry.first = switchName->text;
    entry.second.insert(entry.second.end(), ranges.begin(), ranges.end());
}

// Checks a message as a whole and moves it to the result, or reports that it is left out. Failures
// mark it broken but do not end the checks, so several can be reported at once.
void Reader::finish(PendingMessage &pending)
{
    // readMessage() has already reported the replacement.
    if (pending.replaced)
        return;
    DbcMessage &m = pending.message;
    const size_t index = size_t(&pending - m_messages.data());
    const auto fail = [&](int line, const std::string &what) {
        error(line, what);
        pending.broken = true;
    };
    // The types have to be settled first, because the test for an integer multiplexor below relies
    // on them.
    for (size_t i = 0; i < m.signalList.size(); ++i) {
        DbcSignal &s = m.signalList[i];
        if (auto it = m_valueTypes.find({index, int(i)}); it != m_valueTypes.end()) {
            const auto [type, line] = it->second;
            if (type == 1 && s.length != 32)
                fail(line, "expected a float signal of 32 bits; " + s.name + " has " + std::to_string(s.length));
            else if (type == 2 && s.length != 64)
                fail(line, "expected a double signal of 64 bits; " + s.name + " has " + std::to_string(s.length));
            else
                s.type = type == 1 ? ValueType::Float : type == 2 ? ValueType::Double : ValueType::Integer;
        }
    }

    std::vector<int> switches;
    for (size_t i = 0; i < m.signalList.size(); ++i)
        if (m.signalList[i].isMultiplexor)
            switches.push_back(int(i));
    for (size_t i = 0; i < m.signalList.size(); ++i) {
        DbcSignal &s = m.signalList[i];
        const int line = pending.signalLines[i];
        // SG_MUL_VAL_ takes precedence over the m<number> on the signal's line: with m3 and the
        // ranges 3-5, the signal is present at 3, 4 and 5.
        if (auto it = m_muxValues.find({index, int(i)}); it != m_muxValues.end()) {
            const int selector = m.signalIndex(it->second.first);
            if (selector < 0 || selector == int(i) || !m.signalList[size_t(selector)].isMultiplexor)
                fail(line, "expected the multiplexor " + it->second.first + " of the signal " + s.name
                               + " to be a signal marked M of the same message");
            // Stored even after a failed check, when it may be -1 or the signal itself. The
            // message is broken by then, and the loop over depths below does not follow it.
            s.multiplexor = selector;
            s.muxRanges = it->second.second;
        } else if (pending.muxValues[i]) {
            // A signal marked m3M is a switch too but cannot select itself. With exactly one other
            // switch the choice is clear; with two or more, SG_MUL_VAL_ has to name it.
            std::vector<int> others;
            std::copy_if(switches.begin(), switches.end(), std::back_inserter(others),
                         [&](int k) { return k != int(i); });
            if (others.size() != 1)
                fail(line, "expected one multiplexor signal (M) in the message for the multiplexed signal "
                               + s.name + ", found " + std::to_string(others.size()) + " and no SG_MUL_VAL_");
            else
                s.multiplexor = others.front();
            s.muxRanges = {{*pending.muxValues[i], *pending.muxValues[i]}};
        }
        if (s.multiplexor >= 0)
            m.multiplexed = true;
        if (s.isMultiplexor && s.type != ValueType::Integer)
            fail(line, "expected an integer multiplexor; " + s.name + " is a floating point signal");
    }
    // Each switch after the one it depends on; a ring of them never decides.
    std::vector<std::pair<int, uint16_t>> depths;
    for (int k : switches) {
        int depth = 0;
        // Counts the steps up to a switch that depends on none. A chain without a ring cannot have
        // more steps than the message has signals: with two signals that select each other, the
        // third step exceeds 2 and fails, which also ends the loop.
        for (int at = m.signalList[size_t(k)].multiplexor; at >= 0 && !pending.broken;
             at = m.signalList[size_t(at)].multiplexor)
            if (++depth > int(m.signalList.size()))
                fail(pending.line, "expected multiplexors that do not depend on each other in a ring");
        depths.emplace_back(depth, uint16_t(k));
    }
    // Sorts by depth, then by index. If A is a plain M and B is an m1M under it, their depths are
    // 0 and 1, so A is decided before B needs it.
    std::sort(depths.begin(), depths.end());
    for (const auto &entry : depths)
        m.switchOrder.push_back(entry.second);
    // The default is filled in before zero is removed. A message with an explicit 0 therefore ends
    // up without a cycle time and does not take the default.
    if (!m.cycleTimeMs && m_defaultCycle && *m_defaultCycle > 0)
        m.cycleTimeMs = m_defaultCycle;
    if (m.cycleTimeMs && *m.cycleTimeMs <= 0)
        m.cycleTimeMs.reset();

    // The cause has been reported before; this error names the message that is lost through it.
    if (pending.broken)
        error(pending.line, "message " + m.name + " (" + messageIdText(m.id)
                                + ") left out: it cannot be read whole");
    else
        m_file.messages.push_back(std::move(m));
}

} // namespace orvessa::dbcparsing
