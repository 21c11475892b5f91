#include "grid/messagegrid.h"

#include "common/hex.h"
#include "common/lineformat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace orvessa {

namespace {

constexpr std::string_view kHeaders[kGridCols] = {
    "No", "MODE", "", "RTR", "DLC", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "Timestamps (sec)"};

// The wording at start-up, on Clear and on a base switch.
std::string_view idHeader(DisplayBase base)
{
    return base == DisplayBase::Hex ? "ID(hex)" : "ID(Dec)";
}

// The wording at a wrap.
std::string_view wrapIdHeader(DisplayBase base)
{
    return base == DisplayBase::Hex ? "ID(Hex)" : "ID(Dec)";
}

int roundHalfEven(double value)
{
    const double below = std::floor(value);
    const double fraction = value - below;
    double whole = below + 1;
    if (fraction < 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) == 0.0))
        whole = below;
    return int(whole);
}

// Decimal text of a number, without sign for unsigned values; fits any 64-bit value.
class Decimal {
public:
    template <typename T>
    explicit Decimal(T value) : m_end(std::to_chars(m_buf, m_buf + sizeof m_buf, value).ptr) {}
    std::string_view text() const { return {m_buf, size_t(m_end - m_buf)}; }

private:
    char m_buf[24];
    char *m_end;
};

// The table shows hexadecimal bytes without leading zeros.
constexpr ByteTexts kDecimalDataTexts = makeByteTexts(DisplayBase::Dec, false, false);
constexpr ByteTexts kHexDataTexts = makeByteTexts(DisplayBase::Hex, false, false);

// A frame's row, gathered so the grid takes it in one call; the texts it
// forms itself live in its own buffer.
class RowTexts {
public:
    void add(int col, std::string_view text) { m_cells[m_count++] = {col, text}; }
    // The length digit and the 0/1 fields are single digits; anything else a
    // caller put there still reads as its decimal text.
    void addNumber(int col, int value)
    {
        if (value >= 0 && value <= 9) {
            add(col, std::string_view(kDigits + value, 1));
            return;
        }
        char *begin = m_free;
        m_free = std::to_chars(begin, m_buf + sizeof m_buf, value).ptr;
        add(col, std::string_view(begin, size_t(m_free - begin)));
    }
    void addHex(int col, uint32_t value, DisplayBase base)
    {
        char *begin = m_free;
        if (base == DisplayBase::Hex) {
            char *const end = begin + 8;
            begin = writeHex(value, end);
            m_free = end;
        } else {
            m_free = std::to_chars(begin, m_buf + sizeof m_buf, value).ptr;
        }
        add(col, std::string_view(begin, size_t(m_free - begin)));
    }
    std::span<const CellText> cells() const { return {m_cells.data(), m_count}; }

private:
    static constexpr const char *kDigits = "0123456789";
    // One cell per column, and the ninth byte's slot in the stamp's column.
    std::array<CellText, kGridCols + 1> m_cells;
    size_t m_count = 0;
    // Room for the row number, the identifier and three small numbers.
    char m_buf[4 * 12 + 8];
    char *m_free = m_buf;
};

} // namespace

MessageGrid::MessageGrid(GridControl &grid, CaptionView &label2, ElapsedStamp &stamp, const DisplayBase &base)
    : m_grid(grid), m_label2(label2), m_stamp(stamp), m_base(base)
{
}

void MessageGrid::initMessageGrid()
{
    m_grid.clear();
    m_grid.setRedraw(false);
    for (int col = 0; col < kGridCols; ++col)
        m_grid.setColAlignment(col, GridControl::kAlignCenterCenter);
    writeGridHeaders(idHeader(m_base));
    setInitialWidths();
    m_grid.setRedraw(true);
    if (enableClear)
        enableClear();
    m_gridRow = 0;
    m_msgCount = 0;
}

// Every step starts from the width the column has now, which is the grid's
// default for a column never set.
void MessageGrid::setInitialWidths()
{
    const auto scale = [this](int col, double factor) {
        m_grid.setColWidth(col, roundHalfEven(m_grid.colWidth(col) * factor));
    };
    scale(kNoCol, 0.6);
    scale(kModeCol, 0.6);
    scale(kIdCol, 1.0);
    scale(kRtrCol, 0.5);
    scale(kDlcCol, 0.5);
    const int dataWidth = roundHalfEven(m_grid.colWidth(kModeCol) * 0.7);
    for (int col = kFirstDataCol; col < kStampCol; ++col)
        m_grid.setColWidth(col, dataWidth);
    scale(kStampCol, 1.4);
}

void MessageGrid::writeGridHeaders(std::string_view idText)
{
    for (int col = 0; col < kGridCols; ++col)
        m_grid.setTextMatrix(0, col, col == kIdCol ? idText : kHeaders[col]);
}

void MessageGrid::prepareGridForLine()
{
    if (m_gridRow == kGridLastRow) {
        m_gridRow = 1;
        m_grid.clear();
        writeGridHeaders(wrapIdHeader(m_base));
    }
    if (m_gridRow > kFollowRows)
        m_grid.setTopRow(m_gridRow - kFollowRows);
}

void MessageGrid::countAcceptedFrame()
{
    ++m_gridRow;
    m_msgCount = m_msgCount == std::numeric_limits<int32_t>::max() ? 0 : m_msgCount + 1;
}

void MessageGrid::postFrameToGrid(DecodedFrame &frame, bool accepted, std::string_view lineText)
{
    m_label2.setCaption(std::string(Decimal(m_msgCount).text()));
    if (!accepted)
        return;
    m_grid.setRedraw(false);
    RowTexts row;
    row.addNumber(kNoCol, m_gridRow - 1);
    row.addNumber(kModeCol, frame.frameFormat);
    // An identifier that cannot be read leaves its cell empty.
    if (const auto id = readHex(frame.idText))
        row.addHex(kIdCol, *id, m_base);
    row.addNumber(kRtrCol, frame.rtrFlag);
    row.addNumber(kDlcCol, frame.dlc);

    if (frame.rtrFlag == 0) {
        const ByteTexts &texts = m_base == DisplayBase::Hex ? kHexDataTexts : kDecimalDataTexts;
        const int count = std::clamp<int>(frame.dlc, 0, int(frame.dataText.size()));
        const size_t firstByte = firstDataPos(frame.frameFormat != 0);
        for (int i = 0; i < count; ++i) {
            const size_t pos = firstByte + kByteDigits * size_t(i);
            // Unreadable digits keep the slot's text from an earlier row.
            int value = -1;
            if (pos + kByteDigits <= lineText.size()) {
                value = readHexPair(lineText[pos], lineText[pos + 1]);
            } else if (pos < lineText.size()) {
                if (const auto digit = readHex(lineText.substr(pos)))
                    value = int(*digit);
            }
            if (value >= 0)
                frame.dataText[size_t(i)] = texts[size_t(value)];
            row.add(kFirstDataCol + i, frame.dataText[size_t(i)].view());
        }
    }
    // A ninth byte landed in this column; the stamp replaces it.
    row.add(kStampCol, m_stamp.take());
    m_grid.setRowTexts(m_gridRow, row.cells());
    m_grid.setRedraw(true);
}

void MessageGrid::onBClearClick()
{
    m_gridRow = 0;
    m_msgCount = 0;
    m_grid.clear();
    writeGridHeaders(idHeader(m_base));
    m_grid.setTopRow(1);
}

void MessageGrid::onOption2Click()
{
    m_grid.setTextMatrix(0, kIdCol, idHeader(m_base));
}

} // namespace orvessa
