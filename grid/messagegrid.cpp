#include "grid/messagegrid.h"

#include "common/decimal.h"
#include "common/hex.h"
#include "common/lineformat.h"

#include <algorithm>
#include <array>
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

// The table shows hexadecimal bytes without leading zeros.
constexpr ByteTexts kDecimalDataTexts = makeByteTexts(DisplayBase::Dec, false, false);
constexpr ByteTexts kHexDataTexts = makeByteTexts(DisplayBase::Hex, false, false);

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
    if (onClearEnabled)
        onClearEnabled();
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
    m_label2.setCaption(countText());
    if (!accepted)
        return;
    m_grid.setRedraw(false);
    RowTexts row;
    row.addNumber(kNoCol, m_gridRow - 1);
    row.addNumber(kModeCol, frame.frameFormat);
    // An identifier that cannot be read leaves its cell empty. In Hex the
    // cell shows the identifier's normalised text, which is the frame's own.
    if (m_base == DisplayBase::Hex) {
        if (!frame.idText.empty())
            row.add(kIdCol, frame.idText);
    } else if (const auto id = readHex(frame.idText)) {
        row.addNumber(kIdCol, *id);
    }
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
            row.addByte(kFirstDataCol + i, frame.dataText[size_t(i)]);
        }
    }
    // A ninth byte landed in this column; the stamp replaces it.
    row.add(kStampCol, m_stamp.lineStamp());
    m_grid.setRowTexts(m_gridRow, row);
    m_grid.setRedraw(true);
}

// A frame counts one more than the count last shown, so its text is mostly
// stepped on in its last digits instead of written anew.
const std::string &MessageGrid::countText()
{
    if (m_msgCount == m_countShown)
        return m_countText;
    if (m_countShown >= 0 && m_countShown < std::numeric_limits<int32_t>::max() && m_msgCount == m_countShown + 1) {
        size_t digit = m_countText.size();
        while (digit > 0 && m_countText[digit - 1] == '9')
            m_countText[--digit] = '0';
        if (digit == 0)
            m_countText.insert(m_countText.begin(), '1');
        else
            ++m_countText[digit - 1];
    } else {
        char digits[21];
        m_countText.assign(writeSignedDecimal(m_msgCount, std::end(digits)), std::end(digits));
    }
    m_countShown = m_msgCount;
    return m_countText;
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
