#pragma once

#include "bus/bussignals.h"

#include <QAbstractItemModel>

#include <functional>

#include <limits>
#include <vector>

namespace orvessa {

// The overview's signal rows: one top row per direction and known message
// seen, and under it one row per signal in force in its latest frame (for a
// multiplexed message those of the current multiplexor value). It takes in
// what changed when asked, once a screen tick, and shows what it took in
// until the next. A signal row's check box picks the signal for the plot.
class SignalTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { Name, Value, Text, Raw, Minimum, Maximum, ColumnCount };

    SignalTreeModel(BusSignals &decoded, char decimalPoint, QObject *parent = nullptr);

    void refresh();
    // The top rows a view shows, which alone are announced as changed (with
    // their signal rows); the rest it draws afresh when they come into
    // sight. A tree view looks each announced cell up among all its rows,
    // so announcing thousands of messages a tick would cost more than the
    // frames. All, until told.
    void setShownRows(int first, int last)
    {
        m_firstShown = first;
        m_lastShown = last;
    }
    // Whether a view shows a top row's signal rows (it is expanded); the
    // signal rows of the others are not announced. All are, until told.
    void setChildrenShown(std::function<bool(int row)> shown) { m_childrenShown = std::move(shown); }

    // The entry of BusSignals a top row stands for, and the signal a child row shows.
    size_t entryOf(const QModelIndex &index) const;
    int signalOf(const QModelIndex &index) const;
    // The top row of a direction and message; invalid when not seen.
    QModelIndex messageRow(bool sent, uint32_t id, bool extended) const;
    // Picks or drops the signal a row shows, as its check box does.
    void togglePicked(const QModelIndex &index);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A signal was picked for the plot or dropped from it.
    void pickedChanged();

private:
    // What a tick took in of one entry, shown until the next.
    struct Shown {
        uint64_t frames = 0;
        // Frames came since, while out of sight: taken in when next drawn.
        bool behind = false;
        std::vector<SignalReading> readings;
        std::vector<double> minimum;
        std::vector<double> maximum;
    };
    void takeIn(const BusSignals::Entry &entry, Shown &shown) const;
    // The entry's shown values, taken in first where it fell behind.
    const Shown &current(size_t e) const;
    QString cellText(const BusSignals::Entry &entry, const Shown &shown, int row, int column) const;

    BusSignals &m_signals;
    char m_point;
    uint64_t m_generation = 0;
    // Mutable: a row taken in when drawn, at the view's asking.
    mutable std::vector<Shown> m_shown;
    int m_firstShown = 0;
    int m_lastShown = std::numeric_limits<int>::max();
    std::function<bool(int row)> m_childrenShown;
};

} // namespace orvessa
