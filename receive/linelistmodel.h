#pragma once

#include "receive/itemarena.h"
#include "receive/liststore.h"

#include <QAbstractListModel>

namespace orvessa {

// A receive list (List1, List2) for a list view: items kept compactly as
// the bytes that arrived; a row's Latin-1 text is made only when asked for.
class LineListModel : public QAbstractListModel, public ListStore {
    Q_OBJECT
public:
    explicit LineListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void addBottom(std::string_view item) override;
    void addTop(std::string_view item) override;
    void clear() override;
    size_t count() const override { return m_items.count(); }
    // An index past the end gives an empty item.
    std::string_view item(size_t index) const override;

private:
    ItemDeque m_items;
};

} // namespace orvessa
