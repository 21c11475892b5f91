#include "grid/messagegrid.h"

#include "common/hex.h"
#include "common/lineformat.h"

#include <algorithm>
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

// A number's text in the display base, kept on the stack.
class BaseText {
public:
    BaseText(uint32_t value, DisplayBase base)
    {
        char *end = m_buf + sizeof m_buf;
        if (base == DisplayBase::Hex) {
            m_begin = writeHex(value, end);
        } else {
            m_begin = m_buf;
            end = std::to_chars(m_buf, end, value).ptr;
        }
        m_size = size_t(end - m_begin);
    }
    BaseText(const BaseText &) = delete;
    BaseText &operator=(const BaseText &) = delete;
    std::string_view text() const { return {m_begin, m_size}; }

private:
    char m_buf[16];
    const char *m_begin;
    size_t m_size;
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
    const int row = m_gridRow;
    m_grid.setTextMatrix(row, kNoCol, Decimal(m_gridRow - 1).text());
    m_grid.setTextMatrix(row, kModeCol, Decimal(frame.frameFormat).text());
    // An identifier that cannot be read leaves its cell empty.
    if (const auto id = readHex(frame.idText))
        m_grid.setTextMatrix(row, kIdCol, BaseText(*id, m_base).text());
    m_grid.setTextMatrix(row, kRtrCol, Decimal(frame.rtrFlag).text());
    m_grid.setTextMatrix(row, kDlcCol, Decimal(frame.dlc).text());

    if (frame.rtrFlag == 0) {
        const int count = std::clamp<int>(frame.dlc, 0, int(frame.dataText.size()));
        const size_t firstByte = firstDataPos(frame.frameFormat != 0);
        for (int i = 0; i < count; ++i) {
            const size_t pos = firstByte + kByteDigits * size_t(i);
            const std::string_view digits =
                pos < lineText.size() ? lineText.substr(pos, kByteDigits) : std::string_view();
            // Unreadable digits keep the slot's text from an earlier row.
            if (const auto value = readHex(digits))
                frame.dataText[size_t(i)].assign(BaseText(*value, m_base).text());
            m_grid.setTextMatrix(row, kFirstDataCol + i, frame.dataText[size_t(i)]);
        }
    }
    // A ninth byte landed in this column; the stamp replaces it.
    m_grid.setTextMatrix(row, kStampCol, m_stamp.take());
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
