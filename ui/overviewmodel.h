#pragma once

#include "bus/busstats.h"
#include "bus/idfilter.h"
#include "dbc/dbcdatabase.h"
#include "receive/receiveoptions.h"

#include <QAbstractTableModel>

#include <limits>
#include <vector>

namespace orvessa {

// The overview's table over the bus statistics: a row per direction, kind
// and identifier in the order they first came, or sorted by a column. It
// takes in what changed when asked (once a screen tick), so the statistics
// count at the line's pace and the view catches up at the screen's.
class OverviewModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Dir, Id, Kind, Dlc, Count, Rate, Period, Min, Max, Jitter, B0, Last = B0 + 8, Message, ColumnCount };
    // How long a changed byte stays marked, fading all the while in steps.
    static constexpr int64_t kFadeNs = 1'000'000'000;
    static constexpr int kFadeSteps = 4;
    // Sorting applies again at most this often while data arrives.
    static constexpr int64_t kResortNs = 1'000'000'000;

    OverviewModel(const BusStats &stats, QObject *parent = nullptr);

    // Takes in the rows made since the last call and announces the cells
    // whose look changed among the rows shown; nowNs is the time the cells'
    // ages are reckoned from.
    void refresh(int64_t nowNs);
    // The rows a view shows, which alone are announced cell by cell; the
    // rest it draws afresh when they come into sight. All, until told.
    void setShownRows(int first, int last)
    {
        m_firstShown = first;
        m_lastShown = last;
    }
    void setFilter(const IdFilter &filter);
    // The main window's filter, for the identifier cells' tooltips.
    void setGridFilter(const FilterSettings *filter) { m_gridFilter = filter; }
    // The loaded DBC files, for the names of known identifiers.
    void setDatabase(const DbcDatabase *database) { m_database = database; }

    // The statistics row of a table row; BusStats::rowCount() for "other identifiers".
    size_t statsRow(int row) const { return m_order[size_t(row)]; }
    const BusRow &busRow(int row) const;
    bool otherShown() const { return m_otherShown; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    bool shown(const BusRow &row) const { return m_filter.shows(row.id); }
    void rebuild();
    void takeInNewRows();
    void applySort();
    QString text(const BusRow &row, int column) const;
    int backgroundLevel(const BusRow &row, int column) const;
    void announceChangedCells();
    QString idToolTip(const BusRow &row) const;
    QString messageName(const BusRow &row) const;

    const BusStats &m_stats;
    IdFilter m_filter;
    const FilterSettings *m_gridFilter = nullptr;
    const DbcDatabase *m_database = nullptr;
    std::vector<size_t> m_order;
    size_t m_seenRows = 0;
    uint64_t m_seenRestarts = 0;
    bool m_otherShown = false;
    int64_t m_nowNs = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int64_t m_sortedAtNs = 0;
    int m_firstShown = 0;
    int m_lastShown = std::numeric_limits<int>::max();
    // What each shown cell last showed: its text, background level and greying.
    struct ShownCell {
        QString text;
        int background = 0;
        bool grey = false;
    };
    std::vector<ShownCell> m_shown;
    int m_shownFirstRow = -1;
    std::vector<size_t> m_shownStatsRows;
    std::vector<uint64_t> m_shownCounts;
};

} // namespace orvessa
