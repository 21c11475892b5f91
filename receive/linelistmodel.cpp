#include "receive/linelistmodel.h"

namespace orvessa {

LineListModel::LineListModel(QObject *parent) : QAbstractListModel(parent) {}

int LineListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.count());
}

QVariant LineListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= m_items.count())
        return {};
    const std::string_view text = m_items.at(size_t(index.row()));
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

void LineListModel::addBottom(std::string_view item)
{
    const int row = int(m_items.count());
    beginInsertRows({}, row, row);
    m_items.pushBack(item);
    endInsertRows();
}

void LineListModel::addTop(std::string_view item)
{
    beginInsertRows({}, 0, 0);
    m_items.pushFront(item);
    endInsertRows();
}

void LineListModel::clear()
{
    beginResetModel();
    m_items.clear();
    endResetModel();
}

std::string_view LineListModel::item(size_t index) const
{
    return m_items.at(index);
}

} // namespace orvessa
