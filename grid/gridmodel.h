#pragma once

#include "common/lineformat.h"
#include "grid/gridcontrol.h"
#include "grid/screenticker.h"

#include <QAbstractTableModel>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvessa {

// The message table's cells for a table view: a fixed kGridRows x kGridCols
// grid whose row 0 is the header row, changed in place. Cells and the top row change at
// once; views hear of it at most once a screen tick, at the ticker they share.
class GridModel : public QAbstractTableModel, public GridControl {
    Q_OBJECT
public:
    // 60 pixels at 96 DPI: the start-up widths derived from it fill the
    // 7425-twip grid less a vertical scroll bar.
    static constexpr int kDefaultColWidth = 900;

    explicit GridModel(ScreenTicker &ticker, int defaultColWidth = kDefaultColWidth, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Horizontal sections show row 0, so a view can use it as its fixed header.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int rows() const override { return kGridRows; }
    int cols() const override { return kGridCols; }
    void clear() override;
    void setTextMatrix(int row, int col, std::string_view text) override;
    void setRowTexts(int row, const RowTexts &texts) override;
    std::string textMatrix(int row, int col) const override;
    void setTopRow(int row) override;
    int topRow() const override { return m_topRow; }
    // While off, nothing is announced, not even at a tick.
    void setRedraw(bool on) override;
    bool redraw() const { return m_redraw; }
    void setColAlignment(int col, int alignment) override;
    int colAlignment(int col) const override;
    int colWidth(int col) const override;
    void setColWidth(int col, int twips) override;

    // Announces what changed since the last tick now, unless redraw is off:
    // the top row, then one dataChanged per run of adjacent written rows.
    void flushChanges();

signals:
    // The latest top row, once a tick in which it was set, also to the
    // same row, so a view the user scrolled away follows again.
    void topRowChanged(int row);
    void colWidthChanged(int col, int twips);

private:
    // Texts up to kShortText bytes live in the cell; longer ones in m_longTexts.
    static constexpr int kShortText = 15;
    static constexpr uint8_t kLongText = 0xFF;
    struct Cell {
        uint8_t size = 0;
        char bytes[kShortText];
    };
    static_assert(sizeof(Cell) == RowTexts::kShortText + 1);

    static bool inRange(int row, int col) { return row >= 0 && row < kGridRows && col >= 0 && col < kGridCols; }
    std::string_view cellText(int row, int col) const;
    // Puts the text in its cell, opening an unused row first; false,
    // touching nothing, when it is there already.
    bool storeText(int row, int col, std::string_view text, bool padded);
    bool storeLongText(int key, std::string_view text);
    void setFreshRowTexts(int row, const RowTexts &texts);
    void openRow(int row);
    QVariant alignment(int col) const;
    void markDirty(int row, int firstCol, int lastCol)
    {
        if (!m_dirtyRows[size_t(row)]) {
            m_dirtyRows[size_t(row)] = true;
            m_dirtyFirstRow = std::min(m_dirtyFirstRow, row);
            m_dirtyLastRow = std::max(m_dirtyLastRow, row);
        }
        m_dirtyFirstCol = std::min(m_dirtyFirstCol, firstCol);
        m_dirtyLastCol = std::max(m_dirtyLastCol, lastCol);
        scheduleTick();
    }
    void scheduleTick()
    {
        if (m_redraw && !m_tickPending)
            requestTick();
    }
    void requestTick();
    void onTick();

    std::vector<Cell> m_cells;
    std::unordered_map<int, std::string> m_longTexts;
    // Rows holding any text, in the order first written: clearing and
    // realigning touch only those, as a table is mostly empty for a while
    // after each Clear and wrap. A row not in use is empty whatever its
    // cells still hold.
    std::vector<uint8_t> m_rowUsed; // bytes, not bits: read for every cell written
    std::vector<int> m_usedRows;
    std::array<int, kGridCols> m_widths{};
    std::array<int, kGridCols> m_alignments{};
    int m_topRow = 1;
    bool m_redraw = true;
    bool m_topRowPending = false;
    ScreenTicker &m_ticker;
    bool m_tickPending = false;

    std::vector<uint8_t> m_dirtyRows;
    int m_dirtyFirstRow = kGridRows;
    int m_dirtyLastRow = -1;
    int m_dirtyFirstCol = kGridCols;
    int m_dirtyLastCol = -1;
};

} // namespace orvessa
