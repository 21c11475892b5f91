#pragma once

#include "dbc/dbcreader.h"
#include "dbc/dbctokens.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The reader's parts, shared by the files that read the line statements
// (messages and signals) and those that end with ';'.
namespace orvessa::dbcparsing {

// Whether a word starts a statement.
bool isKeyword(std::string_view word);
// Whole decimal numbers and decimal numbers of any form, the text entire.
bool readUnsigned(std::string_view text, uint64_t &value);
bool readSigned(std::string_view text, int64_t &value);
bool readNumber(std::string_view text, double &value);
// A token as an error names it.
std::string quoted(const DbcToken *token);

// A run of tokens read one by one, with the text of the error at the first
// one that is not what was expected.
class Cursor {
public:
    explicit Cursor(std::vector<const DbcToken *> tokens) : m_tokens(std::move(tokens)) {}

    const DbcToken *peek() const { return m_at < m_tokens.size() ? m_tokens[m_at] : nullptr; }
    bool atEnd() const { return m_at >= m_tokens.size(); }
    const DbcToken *next() { return m_at < m_tokens.size() ? m_tokens[m_at++] : nullptr; }
    std::string failure(const std::string &expected) const
    {
        return "expected " + expected + ", found " + quoted(peek());
    }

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

// A message while its file is read: left out at the end when broken or replaced.
struct PendingMessage {
    DbcMessage message;
    int line = 0;
    bool broken = false;
    bool replaced = false; // by a later message of the same identifier in the file
    std::vector<std::optional<uint64_t>> muxValues; // m<n> of each signal
    std::vector<int> signalLines;
};

// A statement ending with ';', kept until every message is read.
struct Statement {
    std::string keyword;
    int line = 0;
    std::vector<const DbcToken *> tokens; // after the keyword, without the ';'
};

// Reads the tokens of one file into its messages and errors.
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
    void applyValueTable(Cursor &c, int line);
    void applyCycleTime(Cursor &c, int line, bool byDefault);
    void applySignalStatement(Cursor &c, int line, bool valueType);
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

} // namespace orvessa::dbcparsing
