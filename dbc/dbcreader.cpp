/*
 * Turns the bytes of a DBC file into whole messages and a list of errors. The bytes are decoded to
 * text and cut into tokens, and the Reader then walks the tokens with the shared position m_at.
 * Messages and their signals are read on the spot, while statements that end with ';' are
 * collected and applied after the walk, so they may refer to messages and tables that stand later
 * in the file. Statements and cursors hold pointers to tokens, so the token list must stay
 * unchanged while the Reader works. An error does not end the reading.
 */
#include "dbc/dbcreader.h"

#include "dbc/dbcparsing.h"
#include "dbc/dbctext.h"
#include "dbc/signalcodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvessa {

namespace dbcparsing {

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

// The whole text must be the number: "12x" and "" fail, as does a value past 64 bits. A failed
// call may still have changed value, as "12x" leaves 12 in it, so callers go by the result alone.
bool readUnsigned(std::string_view text, uint64_t &value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool readSigned(std::string_view text, int64_t &value)
{
    // from_chars takes a leading '-' but no '+', so the plus is removed first.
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
    // from_chars also reads "inf" and "nan" as numbers; a factor, offset or limit has to be
    // finite.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(value);
}

// Names a token in an error text. Null stands for a line that ended too soon, and the content of a
// string is not repeated, as it may be long.
std::string quoted(const DbcToken *token)
{
    if (!token)
        return "the end of the line";
    if (token->kind == DbcToken::String)
        return "a string";
    return "\"" + token->text + "\"";
}

// Collects tokens up to the next one that is first on its line. The caller has to step past the
// keyword before, or the result is empty because the keyword itself is first on its line.
std::vector<const DbcToken *> Reader::restOfLine()
{
    std::vector<const DbcToken *> line;
    while (m_at < m_tokens.size() && !m_tokens[m_at].firstOnLine)
        line.push_back(&m_tokens[m_at++]);
    return line;
}

void Reader::skipStatement()
{
    // The step past the current token comes before the search: it may be a keyword itself, and
    // without this step run() would stay on it forever.
    ++m_at;
    while (m_at < m_tokens.size() && !(m_tokens[m_at].firstOnLine && m_tokens[m_at].kind == DbcToken::Word
                                        && isKeyword(m_tokens[m_at].text)))
        ++m_at;
}

void Reader::run()
{
    // True after a BO_ that gave no message. Signal lines met later, after an unreadable line for
    // example, are then passed over without one more error each.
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
            // readMessage() adds one message or none, so an unchanged count means that this one
            // was skipped.
            insideSkippedMessage = m_messages.size() == before;
        } else if (token.is("SG_")) {
            if (!insideSkippedMessage)
                error(token.line, "expected a BO_ line before the signal: SG_ belongs to a message");
            ++m_at;
            restOfLine();
        } else if (token.is("NS_")) {
            // The list of new symbols is one keyword a line, indented, up to BS_.
            ++m_at;
            // The entries of the list are keywords themselves, so skipStatement() would stop at
            // the first of them. BS_, BU_ and BO_ end the list even when they are indented.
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

    // Tables go first so that a VAL_ can name a table defined further down. The other statements
    // keep the file's order, so the later of two comments on one signal wins.
    for (const Statement &s : m_statements)
        if (s.keyword == "VAL_TABLE_")
            apply(s);
    for (const Statement &s : m_statements)
        if (s.keyword != "VAL_TABLE_")
            apply(s);
    // Comes last because it needs the default cycle time, value types and multiplexor ranges from
    // all statements. The loop goes by reference: finish() works out the message's index from its
    // address.
    for (PendingMessage &pending : m_messages)
        finish(pending);
}

// Reads the BO_ line, then the SG_ lines that follow it. The signal lines are consumed even when
// the message is skipped, so m_at ends up behind the whole block.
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
    // The tests run in the order of the line, and the first that fails sets the problem. When none
    // does, id and name are not null and length holds the number, which is still to be consumed.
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
    // Bit 31 of the number marks a 29-bit identifier. 2147484672 is 0x80000400, so it gives the
    // extended identifier 1024; a plain 2048 has no such bit, exceeds 11 bits and is refused
    // below.
    const bool extended = rawId & 0x80000000u;
    const uint32_t bareId = uint32_t(rawId & 0x7FFFFFFFu);
    // The file's home for signals of no message is no message, whatever its identifier.
    if (!skip && name->text == "VECTOR__INDEPENDENT_SIG_MSG") {
        skip = true;
    } else if (!skip && !(extended ? bareId <= 0x1FFFFFFFu : bareId <= 0x7FFu)) {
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
    // Reading goes on after a bad signal so that the errors of the others are reported too. The
    // message is only marked broken here; finish() leaves it out.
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
    // The last message of an identifier wins. The earlier one is marked and not erased, since
    // erasing would shift the indexes that m_byKey holds.
    if (auto it = m_byKey.find(key); it != m_byKey.end()) {
        error(keyword.line, "expected one message for each identifier; " + pending.message.name + " replaces "
                                + m_messages[it->second].message.name + " of line "
                                + std::to_string(m_messages[it->second].line) + " as "
                                + messageIdText(key & 0x7FFFFFFFu));
        m_messages[it->second].replaced = true;
    }
    // The size before push_back is the index the new message gets.
    m_byKey[key] = m_messages.size();
    m_messages.push_back(std::move(pending));
}

// Reads one signal line into a local signal and adds it to the message only after the last check.
// A failure reports one error, returns false and leaves the message's lists as they were.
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
        // The trailing M is cut off first, so all three forms pass: "M" leaves nothing, "m3" is
        // the value 3, and "m3M" is a multiplexor that is itself present at the value 3.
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
    // The limit of 4096 here and for the length keeps the later conversion to int exact. Whether
    // the signal fits its message is decided by placeSignal().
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
    // The sign may come as a token of its own: "1" and then "+" are joined to "1+", the same as
    // when they arrive as one word.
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
    // Commas are skipped wherever they stand, so names parted by spaces are read as well.
    // Vector__XXX is a placeholder for no receiver and is not stored.
    while (!c.atEnd()) {
        if (c.mark(','))
            continue;
        const DbcToken *receiver = c.word();
        if (!receiver)
            return fail(c.failure("the names of the receiving nodes after the unit"));
        if (receiver->text != "Vector__XXX")
            s.receivers.push_back(receiver->text);
    }
    // With a factor of 0 each raw value would give the same physical value, and no way back to the
    // raw one.
    if (s.factor == 0)
        return fail("expected a factor other than 0");
    if (auto misplaced = placeSignal(s, pending.message.length))
        return fail("expected " + *misplaced);
    // Later statements find a signal by its name, so a name has to be unique within the message.
    if (pending.message.signalIndex(s.name) >= 0)
        return fail("expected one signal of each name in a message; this name is taken");
    // The three lists run in parallel: finish() uses a signal's index to look up its multiplexor
    // value and its line.
    pending.message.signalList.push_back(std::move(s));
    pending.muxValues.push_back(muxValue);
    pending.signalLines.push_back(keyword.line);
    return true;
}

// Gathers the tokens between the keyword and ';', over several lines if need be. A statement
// without its ';' is reported and dropped.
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
        // A line that starts with a keyword shows that the ';' is missing. m_at stays on that
        // keyword, so run() reads the next statement normally.
        if (token.firstOnLine && token.kind == DbcToken::Word && isKeyword(token.text))
            break;
        statement.tokens.push_back(&token);
        ++m_at;
    }
    error(keyword.line, "expected ';' at the end of the " + keyword.text + " statement");
}

} // namespace dbcparsing

std::string DbcError::text() const
{
    // Gives "a.dbc:12: ..." for an error with a line and "a.dbc: ..." for one about the file as a
    // whole.
    return line > 0 ? file + ":" + std::to_string(line) + ": " + what : file + ": " + what;
}

DbcFile readDbc(std::string_view bytes, const std::string &fileName)
{
    DbcFile file;
    file.name = fileName;
    const FileText text = fileTextFromBytes(bytes);
    file.windows1252 = text.windows1252;
    // Has to outlive the reader, whose statements point to the tokens.
    const DbcTokens tokens = tokenizeDbc(text.text);
    dbcparsing::Reader reader(tokens, file);
    reader.run();
    // The errors come from several passes and so are not in the order of lines. The stable sort
    // keeps those of one line in the order they were found.
    std::stable_sort(file.errors.begin(), file.errors.end(),
                     [](const DbcError &a, const DbcError &b) { return a.line < b.line; });
    return file;
}

} // namespace orvessa
