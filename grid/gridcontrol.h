#pragma once

#include "grid/rowtexts.h"

#include <string>
#include <string_view>

namespace orvessa {

// The grid of text cells with one fixed header row, as the message table
// uses it.
class GridControl {
public:
    static constexpr int kAlignCenterCenter = 4;

    virtual ~GridControl() = default;

    virtual int rows() const = 0;
    virtual int cols() const = 0;
    // Empties every cell, the header row included; size, widths and alignment stay.
    virtual void clear() = 0;
    virtual void setTextMatrix(int row, int col, std::string_view text) = 0;
    // The cells in the order given, as setTextMatrix one by one would write them.
    virtual void setRowTexts(int row, const RowTexts &texts)
    {
        for (const CellText &cell : texts.cells())
            setTextMatrix(row, cell.col, cell.text);
    }
    virtual std::string textMatrix(int row, int col) const = 0;
    // The row shown first below the header row.
    virtual void setTopRow(int row) = 0;
    virtual int topRow() const = 0;
    // Off suspends painting; on resumes it.
    virtual void setRedraw(bool on) = 0;
    virtual void setColAlignment(int col, int alignment) = 0;
    virtual int colAlignment(int col) const = 0;
    // Widths in twips.
    virtual int colWidth(int col) const = 0;
    virtual void setColWidth(int col, int twips) = 0;
};

} // namespace orvessa
