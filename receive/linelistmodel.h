#pragma once

#include "receive/liststore.h"

#include <QAbstractListModel>

#include <deque>
#include <string>

namespace orvessa {

// A receive list (List1, List2) for a list view: items kept as the bytes
// that arrived, shown as Latin-1.
class LineListModel : public QAbstractListModel, public ListStore {
    Q_OBJECT
public:
    explicit LineListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void addBottom(std::string_view item) override;
    void addTop(std::string_view item) override;
    void clear() override;
    size_t count() const override { return m_items.size(); }
    // An index past the end gives an empty item.
    std::string_view item(size_t index) const override;

private:
    std::deque<std::string> m_items;
};

} // namespace orvessa
