#include "receive/linelistmodel.h"

namespace orvessa {

LineListModel::LineListModel(const SpillSpace &space, QObject *parent)
    : QAbstractListModel(parent), m_space(space), m_items(space)
{
}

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
    if (!roomFor(false, item.size()))
        return;
    const int row = int(m_items.count());
    beginInsertRows({}, row, row);
    m_items.pushBack(item);
    endInsertRows();
}

void LineListModel::addTop(std::string_view item)
{
    if (!roomFor(true, item.size()))
        return;
    beginInsertRows({}, 0, 0);
    m_items.pushFront(item);
    endInsertRows();
}

void LineListModel::clear()
{
    beginResetModel();
    m_items.clear();
    m_refusedSinceTry = kRetryAfterRefused;
    endResetModel();
}

std::string_view LineListModel::item(size_t index) const
{
    return m_items.at(index);
}

bool LineListModel::roomFor(bool top, size_t size)
{
    if (m_stopped && m_space.releases() == m_releasesAtStop && m_refusedSinceTry < kRetryAfterRefused) {
        ++m_refusedSinceTry;
        return false;
    }
    const Status room = m_items.count() >= kMaxRows ? Failure{"it holds as many entries as a list can show"}
                        : top                       ? m_items.makeRoomFront(size)
                                                    : m_items.makeRoomBack(size);
    if (!room.ok()) {
        m_releasesAtStop = m_space.releases();
        m_refusedSinceTry = 0;
        if (!m_stopped) {
            m_stopped = true;
            if (stoppedGrowing)
                stoppedGrowing(room.error());
        }
        return false;
    }
    if (m_stopped) {
        m_stopped = false;
        if (grewAgain)
            grewAgain();
    }
    return true;
}

} // namespace orvessa
