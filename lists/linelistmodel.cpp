#include "lists/linelistmodel.h"

namespace orvessa {

LineListModel::LineListModel(const SpillSpace &space, ScreenTicker &ticker, QObject *parent)
    : QAbstractListModel(parent), m_ticker(ticker), m_space(space), m_items(space)
{
    connect(&m_ticker, &ScreenTicker::tick, this, [this] {
        if (m_announcementPending)
            announceRows();
    });
}

int LineListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shownRows);
}

QVariant LineListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= m_shownRows)
        return {};
    const std::string_view text = m_items.at(m_unshownTop + size_t(index.row()));
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

void LineListModel::addBottom(std::string_view item)
{
    if (!roomFor(false, item.size()))
        return;
    m_items.pushBack(item);
    scheduleAnnouncement();
}

void LineListModel::addTop(std::string_view item)
{
    if (!roomFor(true, item.size()))
        return;
    m_items.pushFront(item);
    ++m_unshownTop;
    scheduleAnnouncement();
}

void LineListModel::clear()
{
    beginResetModel();
    m_items.clear();
    m_shownRows = 0;
    m_unshownTop = 0;
    endResetModel();
    if (m_stopped) {
        m_stopped = false;
        if (onGrewAgain)
            onGrewAgain();
    }
}

// The lowest `count` of the items added at the top since the last announcement.
void LineListModel::showTop(size_t count)
{
    beginInsertRows({}, 0, int(count) - 1);
    m_shownRows += count;
    m_unshownTop -= count;
    endInsertRows();
}

void LineListModel::scheduleAnnouncement()
{
    if (m_announcementPending)
        return;
    m_announcementPending = true;
    m_ticker.request();
}

void LineListModel::announceRows()
{
    m_announcementPending = false;
    // Rows inserted into an empty list end where it ends, which a view may
    // take for rows added at the end, to follow; so items added at the top
    // come in two insertions there, the first of them alone.
    if (m_shownRows == 0 && m_unshownTop > 1)
        showTop(1);
    if (m_unshownTop > 0)
        showTop(m_unshownTop);
    const size_t unshownBottom = m_items.count() - m_unshownTop - m_shownRows;
    if (unshownBottom > 0) {
        beginInsertRows({}, int(m_shownRows), int(m_shownRows + unshownBottom) - 1);
        m_shownRows += unshownBottom;
        endInsertRows();
    }
}

std::string_view LineListModel::item(size_t index) const
{
    return m_items.at(index);
}

bool LineListModel::roomFor(bool top, size_t size)
{
    if (m_stopped)
        return false;
    const Status room = m_items.count() >= kMaxRows ? Failure{"it holds as many entries as a list can show"}
                        : top                       ? m_items.makeRoomFront(size)
                                                    : m_items.makeRoomBack(size);
    if (room.ok())
        return true;
    m_stopped = true;
    if (onStoppedGrowing)
        onStoppedGrowing(room.error());
    return false;
}

} // namespace orvessa
