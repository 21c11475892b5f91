#pragma once

#include "grid/screenticker.h"
#include "lists/itemarena.h"
#include "lists/liststore.h"
#include "lists/spillspace.h"

#include <QAbstractListModel>
#include <QDir>

#include <climits>
#include <memory>

namespace orvessa {

// A receive list (List1, List2) for a list view: items kept compactly as
// the bytes that arrived, in blocks that spill to a file; a row's Latin-1
// text is made only when asked for. When the spill space has no room left
// the list stops growing and keeps what it holds, until it is cleared:
// taking items again once room came back would leave a hole in it that
// nothing shows, and a saved list would hold lines next to each other that
// never followed each other on the line.
// At the line rate a list gains thousands of items a second, so views hear
// of new rows at the next screen tick, in one insertion at each end, not
// one per item: count() and item() hold every item at once, rowCount() and
// data() the rows announced so far.
class LineListModel : public QAbstractListModel, public ListStore {
    Q_OBJECT
public:
    // A view counts its rows in an int.
    static constexpr size_t kMaxRows = INT_MAX;
    LineListModel(const SpillSpace &space, ScreenTicker &ticker, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void addBottom(std::string_view item) override;
    void addTop(std::string_view item) override;
    void clear() override;
    size_t count() const override { return m_items.count(); }
    // An index past the end gives an empty item; valid until the next call.
    std::string_view item(size_t index) const override;
    std::unique_ptr<ListSnapshot> snapshot() const override { return m_items.snapshot(); }

    bool isStopped() const { return m_stopped; }

    // Announces the items added since the last tick now. Without an event
    // loop (a batch tool, a fuzzer) no tick comes; this is the way.
    void announceRows();

private:
    bool roomFor(bool top, size_t size);
    void scheduleAnnouncement();
    void showTop(size_t count);

    ScreenTicker &m_ticker;
    SpillSpace m_space;
    ItemDeque m_items;
    bool m_stopped = false;
    bool m_announcementPending = false;
    size_t m_shownRows = 0;
    size_t m_unshownTop = 0; // items added at the top since the last announcement
};

} // namespace orvessa
