#include "grid/gridmodel.h"

#include "common/smallcopy.h"

#include <algorithm>
#include <cstring>

namespace orvessa {

GridModel::GridModel(ScreenTicker &ticker, int defaultColWidth, QObject *parent)
    : QAbstractTableModel(parent),
      m_cells(size_t(kGridRows) * kGridCols),
      m_rowUsed(kGridRows, false),
      m_ticker(ticker),
      m_dirtyRows(kGridRows, false)
{
    m_usedRows.reserve(kGridRows);
    m_widths.fill(defaultColWidth);
    connect(&m_ticker, &ScreenTicker::tick, this, &GridModel::onTick);
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kGridRows;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kGridCols;
}

std::string_view GridModel::cellText(int row, int col) const
{
    if (!m_rowUsed[size_t(row)])
        return {};
    const Cell &cell = m_cells[size_t(row) * kGridCols + size_t(col)];
    if (cell.size == kLongText)
        return m_longTexts.at(row * kGridCols + col);
    return {cell.bytes, cell.size};
}

QVariant GridModel::alignment(int col) const
{
    if (m_alignments[size_t(col)] == kAlignCenterCenter)
        return int(Qt::AlignCenter);
    return {};
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !inRange(index.row(), index.column()))
        return {};
    if (role == Qt::DisplayRole) {
        const std::string_view text = cellText(index.row(), index.column());
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }
    if (role == Qt::TextAlignmentRole)
        return alignment(index.column());
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= kGridCols)
        return {};
    if (role == Qt::DisplayRole)
        return data(index(0, section), role);
    if (role == Qt::TextAlignmentRole)
        return alignment(section);
    return {};
}

// The cells themselves are left alone: a row not in use reads as empty, and
// its cells are emptied when it takes a text again, while they are at hand.
// A table mostly fills in the time between Clears, so touching the whole of
// it here would be a second pass over memory far larger than the caches.
void GridModel::clear()
{
    for (const int row : m_usedRows) {
        m_rowUsed[size_t(row)] = false;
        markDirty(row, 0, kGridCols - 1);
    }
    m_usedRows.clear();
    m_longTexts.clear();
}

// Inline for the short texts every frame writes; the rest goes aside. A
// padded text (one in a RowTexts slot, with room around it) moves into its
// cell in one fixed-size step.
inline bool GridModel::storeText(int row, int col, std::string_view text, bool padded)
{
    if (!m_rowUsed[size_t(row)]) {
        // Nothing to change in an empty row.
        if (text.empty())
            return false;
        openRow(row);
    }
    const int key = row * kGridCols + col;
    Cell &cell = m_cells[size_t(key)];
    if (text.size() > size_t(kShortText) || cell.size == kLongText)
        return storeLongText(key, text);
    if (cell.size == text.size() && std::memcmp(cell.bytes, text.data(), text.size()) == 0)
        return false;
    if (padded)
        std::memcpy(&cell, text.data() - 1, sizeof cell);
    else
        copySmall(cell.bytes, text.data(), text.size());
    cell.size = uint8_t(text.size());
    return true;
}

bool GridModel::storeLongText(int key, std::string_view text)
{
    Cell &cell = m_cells[size_t(key)];
    if (text.size() <= size_t(kShortText)) {
        m_longTexts.erase(key);
        copySmall(cell.bytes, text.data(), text.size());
        cell.size = uint8_t(text.size());
        return true;
    }
    if (cell.size == kLongText && m_longTexts.at(key) == text)
        return false;
    m_longTexts[key] = std::string(text);
    cell.size = kLongText;
    return true;
}

// A cell's bytes past its size are never read, so its size alone is reset.
void GridModel::openRow(int row)
{
    Cell *const cells = &m_cells[size_t(row) * kGridCols];
    for (int col = 0; col < kGridCols; ++col)
        cells[col].size = 0;
    m_rowUsed[size_t(row)] = true;
    m_usedRows.push_back(row);
}

void GridModel::setTextMatrix(int row, int col, std::string_view text)
{
    if (inRange(row, col) && storeText(row, col, text, false))
        markDirty(row, col, col);
}

// A row is marked once for all its cells, as one frame fills most of a row,
// and a short text moves into its cell in one step, which the room around
// it in the row's slots allows.
void GridModel::setRowTexts(int row, const RowTexts &texts)
{
    if (row >= 0 && row < kGridRows && !m_rowUsed[size_t(row)]) {
        setFreshRowTexts(row, texts);
        return;
    }
    int firstCol = kGridCols, lastCol = -1;
    for (const CellText &cell : texts.cells()) {
        if (!inRange(row, cell.col) || !storeText(row, cell.col, cell.text, true))
            continue;
        firstCol = std::min(firstCol, cell.col);
        lastCol = std::max(lastCol, cell.col);
    }
    if (lastCol >= 0)
        markDirty(row, firstCol, lastCol);
}

// A row not in use, as every frame's row is after a Clear or wrap: its
// cells are all empty once it is opened, so a short text goes into its cell
// without being compared with what the cell held; only a column written a
// second time in the row takes the usual way.
void GridModel::setFreshRowTexts(int row, const RowTexts &texts)
{
    int firstCol = kGridCols, lastCol = -1;
    bool opened = false;
    Cell *const cells = &m_cells[size_t(row) * kGridCols];
    for (const CellText &cell : texts.cells()) {
        if (cell.col < 0 || cell.col >= kGridCols)
            continue;
        if (!opened) {
            if (cell.text.empty())
                continue;
            openRow(row);
            opened = true;
        }
        Cell &to = cells[cell.col];
        if (to.size == 0 && !cell.text.empty() && cell.text.size() <= size_t(kShortText)) {
            std::memcpy(&to, cell.text.data() - 1, sizeof to);
            to.size = uint8_t(cell.text.size());
        } else if (!storeText(row, cell.col, cell.text, true)) {
            continue;
        }
        firstCol = std::min(firstCol, cell.col);
        lastCol = std::max(lastCol, cell.col);
    }
    if (lastCol >= 0)
        markDirty(row, firstCol, lastCol);
}

std::string GridModel::textMatrix(int row, int col) const
{
    if (!inRange(row, col))
        return {};
    return std::string(cellText(row, col));
}

void GridModel::setTopRow(int row)
{
    // Row 0 is the fixed header row; a row beyond the table cannot be shown first.
    if (row < 1 || row >= kGridRows)
        return;
    m_topRow = row;
    m_topRowPending = true;
    scheduleTick();
}

void GridModel::setRedraw(bool on)
{
    m_redraw = on;
    if (on && (m_topRowPending || m_dirtyLastRow >= 0))
        scheduleTick();
}

void GridModel::setColAlignment(int col, int alignment)
{
    if (!inRange(0, col) || m_alignments[size_t(col)] == alignment)
        return;
    m_alignments[size_t(col)] = alignment;
    for (const int row : m_usedRows)
        markDirty(row, col, col);
}

int GridModel::colAlignment(int col) const
{
    return inRange(0, col) ? m_alignments[size_t(col)] : 0;
}

int GridModel::colWidth(int col) const
{
    return inRange(0, col) ? m_widths[size_t(col)] : 0;
}

void GridModel::setColWidth(int col, int twips)
{
    if (!inRange(0, col) || twips < 0)
        return;
    m_widths[size_t(col)] = twips;
    emit colWidthChanged(col, twips);
}

// Without an event loop (a batch tool, a fuzzer) no tick comes; changes are
// then announced when flushChanges is called.
void GridModel::requestTick()
{
    m_tickPending = true;
    m_ticker.request();
}

// With redraw off at the tick, turning it on asks for the next one.
void GridModel::onTick()
{
    if (!m_tickPending)
        return;
    m_tickPending = false;
    flushChanges();
}

// The pending changes are taken over before emitting, so a slot that writes
// again starts the next tick's.
void GridModel::flushChanges()
{
    if (!m_redraw)
        return;
    m_tickPending = false;
    if (m_topRowPending) {
        m_topRowPending = false;
        emit topRowChanged(m_topRow);
    }
    const int firstRow = m_dirtyFirstRow, lastRow = m_dirtyLastRow;
    const int firstCol = m_dirtyFirstCol, lastCol = m_dirtyLastCol;
    m_dirtyFirstRow = kGridRows;
    m_dirtyLastRow = -1;
    m_dirtyFirstCol = kGridCols;
    m_dirtyLastCol = -1;
    const bool header = firstRow == 0;
    if (lastRow < 0)
        return;
    for (int row = firstRow; row <= lastRow; ++row) {
        if (!m_dirtyRows[size_t(row)])
            continue;
        int end = row;
        while (end < lastRow && m_dirtyRows[size_t(end) + 1])
            ++end;
        for (int r = row; r <= end; ++r)
            m_dirtyRows[size_t(r)] = false;
        emit dataChanged(index(row, firstCol), index(end, lastCol));
        row = end;
    }
    if (header)
        emit headerDataChanged(Qt::Horizontal, firstCol, lastCol);
}

} // namespace orvessa
