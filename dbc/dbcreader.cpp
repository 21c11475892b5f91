#include "dbc/dbcreader.h"

#include "dbc/dbctext.h"
#include "dbc/dbctokens.h"
#include "dbc/signalcodec.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

namespace orvessa {

namespace {

// The keywords a statement starts with. After a statement that cannot be
// read, reading goes on at the next line that starts with one.
bool isKeyword(std::string_view word)
{
    static const std::string_view kKeywords[] = {
        "VERSION", "NS_", "BS_", "BU_", "BO_", "SG_", "CM_", "BA_DEF_", "BA_DEF_DEF_", "BA_", "VAL_",
        "VAL_TABLE_", "SIG_VALTYPE_", "SG_MUL_VAL_", "EV_", "BO_TX_BU_", "SIG_GROUP_", "ENVVAR_DATA_",
        "SGTYPE_", "SGTYPE_VAL_", "SIG_TYPE_REF_", "BA_DEF_SGTYPE_", "BA_SGTYPE_", "SIGTYPE_VALTYPE_",
        "BA_DEF_REL_", "BA_REL_", "BA_DEF_DEF_REL_", "BU_SG_REL_", "BU_EV_REL_", "BU_BO_REL_", "CAT_DEF_",
        "CAT_", "FILTER", "EV_DATA_", "NS_DESC_",
    };
    return std::find(std::begin(kKeywords), std::end(kKeywords), word) != std::end(kKeywords);
}

bool readUnsigned(std::string_view text, uint64_t &value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool readSigned(std::string_view text, int64_t &value)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool readNumber(std::string_view text, double &value)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(value);
}

std::string quoted(const DbcToken *token)
{
    if (!token)
        return "the end of the line";
    if (token->kind == DbcToken::String)
        return "a string";
    return "\"" + token->text + "\"";
}

// A run of tokens read one by one, with the text of the error at the first
// one that is not what was expected.
class Cursor {
public:
    Cursor(std::vector<const DbcToken *> tokens) : m_tokens(std::move(tokens)) {}

    const DbcToken *peek() const { return m_at < m_tokens.size() ? m_tokens[m_at] : nullptr; }
    bool atEnd() const { return m_at >= m_tokens.size(); }
    const DbcToken *next() { return m_at < m_tokens.size() ? m_tokens[m_at++] : nullptr; }
    std::string failure(const std::string &expected) const { return "expected " + expected + ", found " + quoted(peek()); }

    bool mark(char c)
    {
        if (peek() && peek()->isMark(c)) {
            ++m_at;
            return true;
        }
        return false;
    }
    const DbcToken *word()
    {
        return peek() && peek()->kind == DbcToken::Word ? next() : nullptr;
    }
    const DbcToken *string() { return peek() && peek()->kind == DbcToken::String ? next() : nullptr; }

private:
    std::vector<const DbcToken *> m_tokens;
    size_t m_at = 0;
};

struct PendingMessage {
    DbcMessage message;
    int line = 0;
    bool broken = false;
    bool replaced = false; // by a later message of the same identifier in the file
    std::vector<std::optional<uint64_t>> muxValues; // m<n> of each signal
    std::vector<int> signalLines;
};

struct Statement {
    std::string keyword;
    int line = 0;
    std::vector<const DbcToken *> tokens; // after the keyword, without the ';'
};

class Reader {
public:
    Reader(const DbcTokens &tokens, DbcFile &file) : m_tokens(tokens.tokens), m_file(file)
    {
        for (int line : tokens.unclosedStrings)
            error(line, "expected a closing '\"' for the string that opens on this line");
    }

    void run();

private:
    void error(int line, const std::string &what) { m_file.errors.push_back({m_file.name, line, what}); }
    std::vector<const DbcToken *> restOfLine();
    void skipStatement();
    void readMessage();
    bool readSignal(PendingMessage &pending, const DbcToken &keyword);
    void readStatement(const DbcToken &keyword);
    void apply(const Statement &statement);
    void applyComment(Cursor &c, int line);
    void applyValues(Cursor &c, int line);
    ValueTexts readValueTexts(Cursor &c, int line, bool &ok);
    void finish(PendingMessage &pending);
    DbcSignal *findSignal(uint64_t rawId, const std::string &name, PendingMessage **owner = nullptr);

    const std::vector<DbcToken> &m_tokens;
    DbcFile &m_file;
    size_t m_at = 0;
    std::vector<PendingMessage> m_messages;
    std::unordered_map<uint32_t, size_t> m_byKey;
    std::vector<Statement> m_statements;
    std::map<std::string, ValueTexts> m_tables;
    std::optional<int> m_defaultCycle;
    // Extended multiplexing per message index and signal: the switch's name and ranges.
    std::map<std::pair<size_t, int>, std::pair<std::string, std::vector<std::pair<uint64_t, uint64_t>>>> m_muxValues;
    std::map<std::pair<size_t, int>, std::pair<int, int>> m_valueTypes; // type and line
};

std::vector<const DbcToken *> Reader::restOfLine()
{
    std::vector<const DbcToken *> line;
    while (m_at < m_tokens.size() && !m_tokens[m_at].firstOnLine)
        line.push_back(&m_tokens[m_at++]);
    return line;
}

void Reader::skipStatement()
{
    ++m_at;
    while (m_at < m_tokens.size() && !(m_tokens[m_at].firstOnLine && m_tokens[m_at].kind == DbcToken::Word
                                        && isKeyword(m_tokens[m_at].text)))
        ++m_at;
}

void Reader::run()
{
    bool insideSkippedMessage = false;
    while (m_at < m_tokens.size()) {
        const DbcToken &token = m_tokens[m_at];
        if (token.kind != DbcToken::Word || !isKeyword(token.text)) {
            error(token.line, "expected a keyword such as BO_, SG_, CM_ or VAL_ at the start of a statement, found "
                                  + quoted(&token));
            skipStatement();
            continue;
        }
        if (token.is("BO_")) {
            const size_t before = m_messages.size();
            readMessage();
            insideSkippedMessage = m_messages.size() == before;
        } else if (token.is("SG_")) {
            if (!insideSkippedMessage)
                error(token.line, "expected a BO_ line before the signal: SG_ belongs to a message");
            ++m_at;
            restOfLine();
        } else if (token.is("NS_")) {
            // The list of new symbols is one keyword a line, indented, up to BS_.
            ++m_at;
            while (m_at < m_tokens.size()
                   && !(m_tokens[m_at].firstOnLine
                        && (m_tokens[m_at].atLineStart || m_tokens[m_at].is("BS_") || m_tokens[m_at].is("BU_")
                            || m_tokens[m_at].is("BO_"))))
                ++m_at;
        } else if (token.is("CM_") || token.is("BA_") || token.is("BA_DEF_DEF_") || token.is("VAL_")
                   || token.is("VAL_TABLE_") || token.is("SIG_VALTYPE_") || token.is("SG_MUL_VAL_")) {
            insideSkippedMessage = false;
            readStatement(token);
        } else {
            insideSkippedMessage = false;
            skipStatement();
        }
    }

    for (const Statement &s : m_statements)
        if (s.keyword == "VAL_TABLE_")
            apply(s);
    for (const Statement &s : m_statements)
        if (s.keyword != "VAL_TABLE_")
            apply(s);
    for (PendingMessage &pending : m_messages)
        finish(pending);
}

void Reader::readMessage()
{
    const DbcToken &keyword = m_tokens[m_at++];
    Cursor c(restOfLine());
    PendingMessage pending;
    pending.line = keyword.line;
    uint64_t rawId = 0;
    uint64_t length = 0;
    const DbcToken *id = c.word();
    const DbcToken *name = nullptr;
    std::string problem;
    if (!id || !readUnsigned(id->text, rawId) || rawId > 0xFFFFFFFFu)
        problem = "expected a message identifier (a decimal number) after BO_, found " + quoted(id);
    else if (!(name = c.word()))
        problem = c.failure("the message's name after its identifier");
    else if (!c.mark(':'))
        problem = c.failure("':' after the message's name");
    else if (!c.peek() || !readUnsigned(c.peek()->text, length) || length > 64)
        problem = c.failure("the message's length in bytes (0 to 64)");
    if (problem.empty()) {
        c.next();
        if (const DbcToken *sender = c.word())
            pending.message.sender = sender->text;
        if (!c.atEnd())
            problem = c.failure("the end of the line after the sender");
    }

    // The signals follow their message on lines of their own.
    bool skip = !problem.empty();
    if (!problem.empty())
        error(keyword.line, problem);
    const bool extended = rawId & 0x80000000u;
    const uint32_t bareId = uint32_t(rawId & 0x7FFFFFFFu);
    if (!skip && !(extended ? bareId <= 0x1FFFFFFFu : bareId <= 0x7FFu)) {
        // The file's home for signals of no message uses an identifier no frame has.
        if (name->text != "VECTOR__INDEPENDENT_SIG_MSG")
            error(keyword.line, "expected an 11-bit identifier (up to 2047) or a 29-bit one marked by bit 31, found "
                                    + id->text + "; message " + name->text + " left out");
        skip = true;
    }
    if (!skip) {
        pending.message.id = bareId;
        pending.message.extended = extended;
        pending.message.name = name->text;
        pending.message.length = int(length);
        pending.message.file = m_file.name;
    }
    while (m_at < m_tokens.size() && m_tokens[m_at].is("SG_")) {
        const DbcToken &sg = m_tokens[m_at++];
        if (skip)
            restOfLine();
        else if (!readSignal(pending, sg))
            pending.broken = true;
    }
    if (skip)
        return;
    const uint32_t key = messageKey(bareId, extended);
    if (auto it = m_byKey.find(key); it != m_byKey.end()) {
        error(keyword.line, "expected one message for each identifier; " + pending.message.name + " replaces "
                                + m_messages[it->second].message.name + " of line "
                                + std::to_string(m_messages[it->second].line) + " as " + messageIdText(key & 0x7FFFFFFFu));
        m_messages[it->second].replaced = true;
    }
    m_byKey[key] = m_messages.size();
    m_messages.push_back(std::move(pending));
}

bool Reader::readSignal(PendingMessage &pending, const DbcToken &keyword)
{
    Cursor c(restOfLine());
    DbcSignal s;
    std::optional<uint64_t> muxValue;
    const auto fail = [&](const std::string &what) {
        error(keyword.line, (s.name.empty() ? std::string() : "signal " + s.name + ": ") + what);
        return false;
    };
    const DbcToken *name = c.word();
    if (!name)
        return fail(c.failure("the signal's name after SG_"));
    s.name = name->text;
    if (const DbcToken *mux = c.word()) {
        std::string_view m = mux->text;
        if (!m.empty() && m.back() == 'M') {
            s.isMultiplexor = true;
            m.remove_suffix(1);
        }
        if (!m.empty()) {
            uint64_t value = 0;
            if (m[0] != 'm' || !readUnsigned(m.substr(1), value))
                return fail("expected M, m<number> or ':' after the signal's name, found " + quoted(mux));
            muxValue = value;
        }
    }
    uint64_t start = 0, length = 0;
    double number = 0;
    if (!c.mark(':'))
        return fail(c.failure("':' after the signal's name"));
    if (!c.peek() || !readUnsigned(c.peek()->text, start) || start > 4096)
        return fail(c.failure("the start bit"));
    c.next();
    if (!c.mark('|'))
        return fail(c.failure("'|' after the start bit"));
    if (!c.peek() || !readUnsigned(c.peek()->text, length) || length > 4096)
        return fail(c.failure("the length in bits after '|'"));
    c.next();
    if (!c.mark('@'))
        return fail(c.failure("'@' after the length"));
    const DbcToken *orderToken = c.word();
    std::string order = orderToken ? orderToken->text : std::string();
    if (order.size() == 1 && c.peek() && (c.peek()->is("+") || c.peek()->is("-")))
        order += c.next()->text;
    if (order.size() != 2 || (order[0] != '0' && order[0] != '1') || (order[1] != '+' && order[1] != '-'))
        return fail("expected the byte order and sign after '@' (1+, 1-, 0+ or 0-), found " + quoted(orderToken));
    s.startBit = int(start);
    s.length = int(length);
    s.order = order[0] == '1' ? ByteOrder::Intel : ByteOrder::Motorola;
    s.isSigned = order[1] == '-';
    if (!c.mark('('))
        return fail(c.failure("'(' before the factor"));
    if (!c.peek() || !readNumber(c.peek()->text, s.factor))
        return fail(c.failure("the factor after '('"));
    c.next();
    if (!c.mark(','))
        return fail(c.failure("',' after the factor"));
    if (!c.peek() || !readNumber(c.peek()->text, s.offset))
        return fail(c.failure("the offset after ','"));
    c.next();
    if (!c.mark(')'))
        return fail(c.failure("')' after the offset"));
    if (!c.mark('['))
        return fail(c.failure("'[' before the minimum"));
    if (!c.peek() || !readNumber(c.peek()->text, number))
        return fail(c.failure("the minimum after '['"));
    s.minimum = number;
    c.next();
    if (!c.mark('|'))
        return fail(c.failure("'|' after the minimum"));
    if (!c.peek() || !readNumber(c.peek()->text, number))
        return fail(c.failure("the maximum after '|'"));
    s.maximum = number;
    c.next();
    if (!c.mark(']'))
        return fail(c.failure("']' after the maximum"));
    const DbcToken *unit = c.string();
    if (!unit)
        return fail(c.failure("the unit as a string after ']'"));
    s.unit = unit->text;
    while (!c.atEnd()) {
        if (c.mark(','))
            continue;
        const DbcToken *receiver = c.word();
        if (!receiver)
            return fail(c.failure("the names of the receiving nodes after the unit"));
        if (receiver->text != "Vector__XXX")
            s.receivers.push_back(receiver->text);
    }
    if (s.factor == 0)
        return fail("expected a factor other than 0");
    if (auto misplaced = placeSignal(s, pending.message.length))
        return fail("expected " + *misplaced);
    if (pending.message.signalIndex(s.name) >= 0)
        return fail("expected one signal of each name in a message; this name is taken");
    pending.message.signalList.push_back(std::move(s));
    pending.muxValues.push_back(muxValue);
    pending.signalLines.push_back(keyword.line);
    return true;
}

void Reader::readStatement(const DbcToken &keyword)
{
    Statement statement;
    statement.keyword = keyword.text;
    statement.line = keyword.line;
    ++m_at;
    while (m_at < m_tokens.size()) {
        const DbcToken &token = m_tokens[m_at];
        if (token.isMark(';')) {
            ++m_at;
            m_statements.push_back(std::move(statement));
            return;
        }
        if (token.firstOnLine && token.kind == DbcToken::Word && isKeyword(token.text))
            break;
        statement.tokens.push_back(&token);
        ++m_at;
    }
    error(keyword.line, "expected ';' at the end of the " + keyword.text + " statement");
}

DbcSignal *Reader::findSignal(uint64_t rawId, const std::string &name, PendingMessage **owner)
{
    const auto it = m_byKey.find(uint32_t(rawId));
    if (rawId > 0xFFFFFFFFu || it == m_byKey.end())
        return nullptr;
    PendingMessage &pending = m_messages[it->second];
    if (owner)
        *owner = &pending;
    const int index = pending.message.signalIndex(name);
    return index < 0 ? nullptr : &pending.message.signalList[size_t(index)];
}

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
    std::stable_sort(texts.begin(), texts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return texts;
}

void Reader::applyComment(Cursor &c, int line)
{
    const DbcToken *kind = c.word();
    if (!kind) {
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
    if (c.peek() && c.peek()->kind == DbcToken::Word && !c.peek()->text.empty()
        && !(std::isdigit(uint8_t(c.peek()->text[0])) || c.peek()->text[0] == '-' || c.peek()->text[0] == '+')) {
        const DbcToken *table = c.next();
        const auto it = m_tables.find(table->text);
        if (it == m_tables.end() || !c.atEnd()) {
            error(line, "expected value pairs or the name of a VAL_TABLE_, found " + quoted(table));
            return;
        }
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

void Reader::apply(const Statement &statement)
{
    Cursor c(statement.tokens);
    const int line = statement.line;
    const std::string &keyword = statement.keyword;
    if (keyword == "CM_") {
        applyComment(c, line);
    } else if (keyword == "VAL_") {
        applyValues(c, line);
    } else if (keyword == "VAL_TABLE_") {
        const DbcToken *name = c.word();
        if (!name) {
            error(line, c.failure("the table's name after VAL_TABLE_"));
            return;
        }
        bool ok = true;
        ValueTexts texts = readValueTexts(c, line, ok);
        if (ok)
            m_tables[name->text] = std::move(texts);
    } else if (keyword == "BA_" || keyword == "BA_DEF_DEF_") {
        const DbcToken *attribute = c.string();
        if (!attribute || attribute->text != "GenMsgCycleTime")
            return;
        uint64_t rawId = 0;
        if (keyword == "BA_") {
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
        if (!c.peek() || !readNumber(c.peek()->text, ms) || ms < 0 || ms > 1e9) {
            error(line, c.failure("the cycle time in milliseconds"));
            return;
        }
        const int value = int(std::lround(ms));
        if (keyword == "BA_DEF_DEF_")
            m_defaultCycle = value;
        else if (auto it = m_byKey.find(uint32_t(rawId)); rawId <= 0xFFFFFFFFu && it != m_byKey.end())
            m_messages[it->second].message.cycleTimeMs = value;
    } else if (keyword == "SIG_VALTYPE_" || keyword == "SG_MUL_VAL_") {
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
        const auto key = std::make_pair(owner ? size_t(owner - m_messages.data()) : 0,
                                        owner ? owner->message.signalIndex(signalName->text) : -1);
        if (keyword == "SIG_VALTYPE_") {
            c.mark(':');
            const DbcToken *type = c.word();
            if (!type || (type->text != "0" && type->text != "1" && type->text != "2") || !c.atEnd()) {
                error(line, "expected the value type 0 (integer), 1 (float) or 2 (double), found " + quoted(type));
                return;
            }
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
            const size_t dash = range ? range->text.find('-', 1) : std::string::npos;
            uint64_t from = 0, to = 0;
            if (!range || dash == std::string::npos || !readUnsigned(std::string_view(range->text).substr(0, dash), from)
                || !readUnsigned(std::string_view(range->text).substr(dash + 1), to) || from > to) {
                error(line, "expected ranges of multiplexor values such as 3-5, found " + quoted(range));
                if (owner)
                    owner->broken = true;
                return;
            }
            ranges.emplace_back(from, to);
            c.mark(',');
        }
        if (!s)
            return;
        auto &entry = m_muxValues[key];
        if (!entry.first.empty() && entry.first != switchName->text) {
            error(line, "expected one multiplexor for the signal " + signalName->text + ", found "
                            + entry.first + " and " + switchName->text);
            owner->broken = true;
        }
        entry.first = switchName->text;
        entry.second.insert(entry.second.end(), ranges.begin(), ranges.end());
    }
}

void Reader::finish(PendingMessage &pending)
{
    if (pending.replaced)
        return;
    DbcMessage &m = pending.message;
    const size_t index = size_t(&pending - m_messages.data());
    const auto fail = [&](int line, const std::string &what) {
        error(line, what);
        pending.broken = true;
    };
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
        if (auto it = m_muxValues.find({index, int(i)}); it != m_muxValues.end()) {
            const int selector = m.signalIndex(it->second.first);
            if (selector < 0 || selector == int(i) || !m.signalList[size_t(selector)].isMultiplexor)
                fail(line, "expected the multiplexor " + it->second.first + " of the signal " + s.name
                               + " to be a signal marked M of the same message");
            s.multiplexor = selector;
            s.muxRanges = it->second.second;
        } else if (pending.muxValues[i]) {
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
        for (int at = m.signalList[size_t(k)].multiplexor; at >= 0 && !pending.broken;
             at = m.signalList[size_t(at)].multiplexor)
            if (++depth > int(m.signalList.size()))
                fail(pending.line, "expected multiplexors that do not depend on each other in a ring");
        depths.emplace_back(depth, uint16_t(k));
    }
    std::sort(depths.begin(), depths.end());
    for (const auto &entry : depths)
        m.switchOrder.push_back(entry.second);
    if (!m.cycleTimeMs && m_defaultCycle && *m_defaultCycle > 0)
        m.cycleTimeMs = m_defaultCycle;
    if (m.cycleTimeMs && *m.cycleTimeMs <= 0)
        m.cycleTimeMs.reset();

    if (pending.broken)
        error(pending.line, "message " + m.name + " (" + messageIdText(m.id)
                                + ") left out: it cannot be read whole");
    else
        m_file.messages.push_back(std::move(m));
}

} // namespace

std::string DbcError::text() const
{
    return line > 0 ? file + ":" + std::to_string(line) + ": " + what : file + ": " + what;
}

DbcFile readDbc(std::string_view bytes, const std::string &fileName)
{
    DbcFile file;
    file.name = fileName;
    const FileText text = fileTextFromBytes(bytes);
    file.windows1252 = text.windows1252;
    const DbcTokens tokens = tokenizeDbc(text.text);
    Reader reader(tokens, file);
    reader.run();
    std::stable_sort(file.errors.begin(), file.errors.end(),
                     [](const DbcError &a, const DbcError &b) { return a.line < b.line; });
    return file;
}

} // namespace orvessa
