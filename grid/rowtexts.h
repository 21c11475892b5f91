#pragma once

#include "common/bytetext.h"
#include "common/decimal.h"
#include "common/lineformat.h"
#include "common/smallcopy.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

namespace orvessa {

// One cell of a row that is written at once.
struct CellText {
    int col;
    std::string_view text;
};

// The cells of one row, gathered so that a grid takes them in one call, in
// the order added. A text of up to kShortText bytes is copied into a slot
// of its own with room around it: one byte before it and kShortText + 1
// from its start may be read, so a grid can move it in one fixed-size step
// whatever its length. A longer text is only pointed to.
class RowTexts {
public:
    static constexpr size_t kShortText = 15;
    // A column for each cell, and the stamp's column twice (the ninth byte lands there).
    static constexpr size_t kMaxCells = kGridCols + 1;

    // The slots are left as they are: only what is added is read.
    RowTexts() {}

    void add(int col, std::string_view text)
    {
        if (text.size() > kShortText) {
            push(col, text);
            return;
        }
        char *const at = slot();
        copySmall(at, text.data(), text.size());
        push(col, {at, text.size()});
    }
    void addByte(int col, const ByteText &byte)
    {
        char *const at = slot();
        std::memcpy(at, byte.chars.data(), sizeof byte.chars);
        push(col, {at, byte.size});
    }
    void addNumber(int col, int64_t value)
    {
        // The mode, remote and length fields are single digits.
        if (value >= 0 && value <= 9) {
            char *const at = slot();
            *at = char('0' + value);
            push(col, {at, 1});
            return;
        }
        char *const end = slot() + kNumberDigits;
        const char *const begin = writeSignedDecimal(value, end);
        push(col, {begin, size_t(end - begin)});
    }

    std::span<const CellText> cells() const { return {m_cells.data(), m_count}; }

private:
    static constexpr size_t kNumberDigits = 21;
    static constexpr size_t kSlotSize = 1 + kNumberDigits + kShortText + 1;

    char *slot() { return m_slots[m_count].data() + 1; }
    void push(int col, std::string_view text) { m_cells[m_count++] = {col, text}; }

    // In a union, so that they are not made empty first.
    union {
        std::array<CellText, kMaxCells> m_cells;
    };
    size_t m_count = 0;
    std::array<std::array<char, kSlotSize>, kMaxCells> m_slots;
};

} // namespace orvessa
