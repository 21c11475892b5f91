#pragma once

#include "grid/screenticker.h"
#include "receive/itemarena.h"
#include "receive/liststore.h"

#include <QAbstractListModel>

#include <memory>

namespace orvessa {

// A receive list (List1, List2) for a list view: items kept compactly as
// the bytes that arrived; a row's Latin-1 text is made only when asked for.
// At the line rate a list gains thousands of items a second, so views hear
// of new rows at the next screen tick, in one insertion at each end, not
// one per item: count() and item() hold every item at once, rowCount() and
// data() the rows announced so far.
class LineListModel : public QAbstractListModel, public ListStore {
    Q_OBJECT
public:
    // Keeps a ticker of its own.
    explicit LineListModel(QObject *parent = nullptr);
    explicit LineListModel(ScreenTicker &ticker, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void addBottom(std::string_view item) override;
    void addTop(std::string_view item) override;
    void clear() override;
    size_t count() const override { return m_items.count(); }
    // An index past the end gives an empty item.
    std::string_view item(size_t index) const override;

    // Announces the items added since the last tick now. Without an event
    // loop (a batch tool, a fuzzer) no tick comes; this is the way.
    void announceRows();

private:
    void scheduleAnnouncement();

    std::unique_ptr<ScreenTicker> m_ownTicker;
    ScreenTicker &m_ticker;
    ItemDeque m_items;
    bool m_announcementPending = false;
    size_t m_shownRows = 0;
    size_t m_unshownTop = 0; // items added at the top since the last announcement
};

} // namespace orvessa
