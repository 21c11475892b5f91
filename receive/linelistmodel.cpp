/*
 * Items enter the deque at once, while the view learns of them later. The first add after an
 * announcement requests a tick, and that tick turns everything gathered at either end into row
 * insertions. Until then row numbers and item numbers differ by the count of unannounced top
 * items.
 */
#include "receive/linelistmodel.h"

namespace orvessa {

LineListModel::LineListModel(QObject *parent) : LineListModel(*new ScreenTicker, parent)
{
    // Takes ownership of the ticker made with new above.
    m_ownTicker.reset(&m_ticker);
}

LineListModel::LineListModel(ScreenTicker &ticker, QObject *parent) : QAbstractListModel(parent), m_ticker(ticker)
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
    // Skips the unannounced top items: with 2 of them, row 0 is still item 2.
    const std::string_view text = m_items.at(m_unshownTop + size_t(index.row()));
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

void LineListModel::addBottom(std::string_view item)
{
    m_items.pushBack(item);
    scheduleAnnouncement();
}

void LineListModel::addTop(std::string_view item)
{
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
}

std::string_view LineListModel::item(size_t index) const
{
    return m_items.at(index);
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
    // The top goes first so that the subtraction below leaves just the bottom items. With 5 rows
    // shown, 2 new on top and 3 below, rows 0 to 1 go in, then 10 - 7 = 3 items as rows 7 to 9.
    if (m_unshownTop > 0) {
        beginInsertRows({}, 0, int(m_unshownTop) - 1);
        m_shownRows += m_unshownTop;
        m_unshownTop = 0;
        endInsertRows();
    }
    const size_t unshownBottom = m_items.count() - m_shownRows;
    if (unshownBottom > 0) {
        beginInsertRows({}, int(m_shownRows), int(m_shownRows + unshownBottom) - 1);
        m_shownRows += unshownBottom;
        endInsertRows();
    }
}

} // namespace orvessa
