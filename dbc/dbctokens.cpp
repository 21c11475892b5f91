#include "dbc/dbctokens.h"

namespace orvessa {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool isMarkChar(char c)
{
    switch (c) {
    case ':': case '|': case '@': case '(': case ')': case '[': case ']': case ',': case ';':
        return true;
    default:
        return false;
    }
}

} // namespace

DbcTokens tokenizeDbc(std::string_view text)
{
    DbcTokens result;
    size_t i = 0;
    int line = 1;
    bool lineHasToken = false;
    bool blankSinceLineStart = false;
    const auto add = [&](DbcToken::Kind kind, std::string tokenText, int tokenLine) {
        DbcToken token;
        token.kind = kind;
        token.text = std::move(tokenText);
        token.line = tokenLine;
        token.firstOnLine = !lineHasToken;
        token.atLineStart = !lineHasToken && !blankSinceLineStart;
        lineHasToken = true;
        result.tokens.push_back(std::move(token));
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            lineHasToken = false;
            blankSinceLineStart = false;
        } else if (isBlank(c)) {
            ++i;
            blankSinceLineStart = true;
        } else if (c == '"') {
            const size_t open = i;
            const int openLine = line;
            std::string content;
            int endLine = line;
            size_t j = i + 1;
            bool closed = false;
            while (j < text.size()) {
                const char d = text[j];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && j + 1 < text.size() && (text[j + 1] == '"' || text[j + 1] == '\\')) {
                    content += text[j + 1];
                    j += 2;
                    continue;
                }
                if (d == '\n')
                    ++endLine;
                content += d;
                ++j;
            }
            if (!closed) {
                result.unclosedStrings.push_back(openLine);
                const size_t next = text.find('\n', open);
                i = next == std::string_view::npos ? text.size() : next;
                continue;
            }
            add(DbcToken::String, std::move(content), openLine);
            line = endLine;
            i = j + 1;
        } else if (isMarkChar(c)) {
            add(DbcToken::Mark, std::string(1, c), line);
            ++i;
        } else {
            size_t j = i;
            while (j < text.size() && !isBlank(text[j]) && !isMarkChar(text[j]) && text[j] != '"')
                ++j;
            add(DbcToken::Word, std::string(text.substr(i, j - i)), line);
            i = j;
        }
    }
    return result;
}

} // namespace orvessa
