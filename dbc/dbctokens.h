#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

// One token of a DBC file: a word (names, numbers, "1+", "m3M", "0-5"), a
// quoted string with its quotes removed, or one of the marks : | @ ( ) [ ] , ;
struct DbcToken {
    enum Kind { Word, String, Mark };
    Kind kind = Word;
    std::string text;
    int line = 0;
    bool firstOnLine = false;
    bool atLineStart = false; // no blank before it on its line

    bool is(std::string_view word) const { return kind == Word && text == word; }
    bool isMark(char mark) const { return kind == Mark && text.size() == 1 && text[0] == mark; }
};

struct DbcTokens {
    std::vector<DbcToken> tokens;
    // Lines where a string opens and never closes; the rest of such a line is
    // dropped and reading goes on at the next one.
    std::vector<int> unclosedStrings;
};

// Splits UTF-8 text into tokens. A string may run over several lines; a
// backslash keeps the quote or backslash after it.
DbcTokens tokenizeDbc(std::string_view text);

} // namespace orvessa
