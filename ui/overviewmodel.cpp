#include "ui/overviewmodel.h"

#include "common/hex.h"
#include "receive/filterrules.h"

#include <QColor>

#include <algorithm>
#include <cstdio>

namespace orvessa {

namespace {

const char *const kHeaders[OverviewModel::ColumnCount] = {
    "Dir", "ID", "Kind", "DLC", "Count", "Rate/s", "Period ms", "Min ms", "Max ms", "Jitter ms",
    "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "Last s", "Message"};

const QColor kChangedByte(255, 196, 0);
const QColor kSilentRow(150, 150, 150);

QString idText(const BusRow &row)
{
    char text[12];
    std::snprintf(text, sizeof text, row.extended ? "%08X" : "%03X", unsigned(row.id));
    return QString::fromLatin1(text);
}

// Whole seconds: a live row reads 0 and stays calm, one gone quiet counts up.
QString secondsSince(int64_t thenNs, int64_t nowNs)
{
    return QString::number(std::max<int64_t>(0, nowNs - thenNs) / 1'000'000'000);
}

QString ms(double ns)
{
    return QString::number(ns / 1e6, 'f', 3);
}

} // namespace

OverviewModel::OverviewModel(const BusStats &stats, QObject *parent) : QAbstractTableModel(parent), m_stats(stats)
{
    m_seenRestarts = stats.restarts();
}

const BusRow &OverviewModel::busRow(int row) const
{
    return size_t(row) < m_order.size() ? m_stats.row(m_order[size_t(row)]) : m_stats.otherRow();
}

int OverviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size()) + (m_otherShown ? 1 : 0);
}

int OverviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

void OverviewModel::refresh(int64_t nowNs)
{
    m_nowNs = nowNs;
    if (m_stats.restarts() != m_seenRestarts) {
        rebuild();
        return;
    }
    takeInNewRows();
    if (m_sortColumn >= 0 && nowNs - m_sortedAtNs >= kResortNs)
        applySort();
    announceChangedCells();
}

// Only what a view shows is compared, a screen of cells at most, so a tick
// costs the same with a hundred thousand rows as with ten, and the view
// draws again only the cells that look different.
void OverviewModel::announceChangedCells()
{
    const int rows = rowCount();
    const int first = std::max(0, m_firstShown);
    const int last = std::min(rows - 1, m_lastShown);
    if (first > last) {
        m_shown.clear();
        m_shownStatsRows.clear();
        m_shownCounts.clear();
        return;
    }
    const size_t count = size_t(last - first + 1);
    const bool same = m_shownFirstRow == first && m_shownStatsRows.size() == count;
    if (!same) {
        m_shown.assign(count * ColumnCount, {});
        m_shownStatsRows.assign(count, size_t(-1));
        m_shownCounts.assign(count, 0);
        m_shownFirstRow = first;
    }
    for (int r = first; r <= last; ++r) {
        const BusRow &row = busRow(r);
        const size_t statsRow = size_t(r) < m_order.size() ? m_order[size_t(r)] : m_stats.rowCount();
        const size_t at = size_t(r - first);
        const bool known = m_shownStatsRows[at] == statsRow;
        // Without a new frame only the cells that age can look different.
        const bool sameFrames = known && m_shownCounts[at] == row.count;
        m_shownStatsRows[at] = statsRow;
        m_shownCounts[at] = row.count;
        const bool grey = row.silent(m_nowNs);
        int runStart = -1;
        for (int c = 0; c <= ColumnCount; ++c) {
            bool changed = false;
            if (c < ColumnCount) {
                ShownCell &cell = m_shown[at * ColumnCount + size_t(c)];
                const bool ages = c == Rate || c == Last;
                const int background = backgroundLevel(row, c);
                changed = !known || cell.grey != grey || cell.background != background;
                cell.background = background;
                cell.grey = grey;
                if (!sameFrames || ages) {
                    QString now = text(row, c);
                    if (now != cell.text) {
                        cell.text = std::move(now);
                        changed = true;
                    }
                }
            }
            if (changed && runStart < 0)
                runStart = c;
            if (!changed && runStart >= 0) {
                emit dataChanged(index(r, runStart), index(r, c - 1));
                runStart = -1;
            }
        }
    }
}

int OverviewModel::backgroundLevel(const BusRow &row, int column) const
{
    const int b = column - B0;
    if (row.other || b < 0 || b >= 8 || b >= row.size || row.changedNs[size_t(b)] == kNever)
        return 0;
    const int64_t age = m_nowNs - row.changedNs[size_t(b)];
    if (age < 0 || age >= kFadeNs)
        return 0;
    // The steps left until the mark is gone, rounded up.
    return int(((kFadeNs - age) * kFadeSteps + kFadeNs - 1) / kFadeNs);
}

void OverviewModel::setFilter(const IdFilter &filter)
{
    m_filter = filter;
    rebuild();
}

void OverviewModel::rebuild()
{
    beginResetModel();
    m_seenRestarts = m_stats.restarts();
    m_order.clear();
    for (size_t i = 0; i < m_stats.rowCount(); ++i)
        if (shown(m_stats.row(i)))
            m_order.push_back(i);
    m_seenRows = m_stats.rowCount();
    m_otherShown = m_stats.otherRow().count > 0;
    m_shownFirstRow = -1;
    endResetModel();
    if (m_sortColumn >= 0)
        applySort();
}

void OverviewModel::takeInNewRows()
{
    std::vector<size_t> fresh;
    for (size_t i = m_seenRows; i < m_stats.rowCount(); ++i)
        if (shown(m_stats.row(i)))
            fresh.push_back(i);
    m_seenRows = m_stats.rowCount();
    if (!fresh.empty()) {
        // New rows go after the others and before "other identifiers",
        // so no row the user looks at moves.
        const int first = int(m_order.size());
        beginInsertRows({}, first, first + int(fresh.size()) - 1);
        m_order.insert(m_order.end(), fresh.begin(), fresh.end());
        endInsertRows();
    }
    if (!m_otherShown && m_stats.otherRow().count > 0) {
        const int last = int(m_order.size());
        beginInsertRows({}, last, last);
        m_otherShown = true;
        endInsertRows();
    }
}

void OverviewModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column >= 0 && column < ColumnCount ? column : -1;
    m_sortOrder = order;
    if (m_sortColumn >= 0)
        applySort();
}

void OverviewModel::applySort()
{
    m_sortedAtNs = m_nowNs;
    const int column = m_sortColumn;
    const int64_t now = m_nowNs;
    auto key = [column, now](const BusRow &r) -> double {
        switch (column) {
        case Dir: return r.sent;
        case Id: return double(r.extended) * 1e10 + r.id;
        case Kind: return r.extended * 2 + r.remote;
        case Dlc: return r.dlc;
        case Count: return double(r.count);
        case Rate: return double(r.rate.inLastSecond(now));
        case Period: return r.intervals.count() ? r.intervals.meanNs() : -1.0;
        case Min: return r.intervals.count() ? double(r.intervals.minNs()) : -1.0;
        case Max: return r.intervals.count() ? double(r.intervals.maxNs()) : -1.0;
        case Jitter: return r.intervals.count() ? r.intervals.stdDevNs() : -1.0;
        case Last: return -double(r.lastNs);
        default: {
            const int b = column - B0;
            return b < r.size ? r.data[size_t(b)] : -1.0;
        }
        }
    };
    std::vector<std::pair<double, size_t>> keyed;
    keyed.reserve(m_order.size());
    if (column == Message) {
        // Names sort as text; a row without one comes first.
        std::vector<std::pair<QString, size_t>> named;
        named.reserve(m_order.size());
        for (const size_t i : m_order)
            named.emplace_back(messageName(m_stats.row(i)), i);
        std::stable_sort(named.begin(), named.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<double> rank(m_stats.rowCount(), 0.0);
        for (size_t r = 0; r < named.size(); ++r)
            rank[named[r].second] = r > 0 && named[r].first == named[r - 1].first ? rank[named[r - 1].second]
                                                                                    : double(r);
        for (const size_t i : m_order)
            keyed.emplace_back(rank[i], i);
    } else {
        for (const size_t i : m_order)
            keyed.emplace_back(key(m_stats.row(i)), i);
    }
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    else
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The persistent indexes (the selection) follow their statistics rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<size_t> heldRows;
    heldRows.reserve(size_t(before.size()));
    for (const QModelIndex &old : before)
        heldRows.push_back(size_t(old.row()) < m_order.size() ? m_order[size_t(old.row())] : m_stats.rowCount());
    std::vector<int> rowOf(m_stats.rowCount(), -1);
    for (size_t r = 0; r < keyed.size(); ++r) {
        m_order[r] = keyed[r].second;
        rowOf[keyed[r].second] = int(r);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        const size_t held = heldRows[size_t(k)];
        after << (held < rowOf.size() ? index(rowOf[held], before[k].column()) : before[k]);
    }
    changePersistentIndexList(before, after);
    m_shownFirstRow = -1;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QVariant OverviewModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BusRow &row = busRow(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        // The view draws right after a tick, which has just formed the shown texts.
        const int at = index.row() - m_shownFirstRow;
        if (m_shownFirstRow >= 0 && at >= 0 && size_t(at) < m_shownStatsRows.size()
            && m_shownStatsRows[size_t(at)] == (size_t(index.row()) < m_order.size() ? m_order[size_t(index.row())] : m_stats.rowCount()))
            return m_shown[size_t(at) * ColumnCount + size_t(column)].text;
        return text(row, column);
    }
    case Qt::TextAlignmentRole:
        return column >= Count && column < B0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
               : column == Last             ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
               : column == Message          ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                            : QVariant(Qt::AlignCenter);
    case Qt::BackgroundRole: {
        const int level = backgroundLevel(row, column);
        if (level == 0)
            return {};
        QColor colour = kChangedByte;
        colour.setAlphaF(float(level) / float(kFadeSteps));
        return colour;
    }
    case Qt::ForegroundRole: return row.silent(m_nowNs) ? QVariant(kSilentRow) : QVariant();
    case Qt::ToolTipRole: return column == Id ? QVariant(idToolTip(row)) : QVariant();
    default: return {};
    }
}

QString OverviewModel::text(const BusRow &row, int column) const
{
    if (row.other) {
        switch (column) {
        case Id: return QStringLiteral("other identifiers");
        case Count: return QString::number(row.count);
        case Rate: return QString::number(row.rate.inLastSecond(m_nowNs));
        case Last: return row.lastNs == kNever ? QString() : secondsSince(row.lastNs, m_nowNs);
        default: return {};
        }
    }
    const bool timed = row.intervals.count() > 0;
    switch (column) {
    case Dir: return row.sent ? QStringLiteral("Tx") : QStringLiteral("Rx");
    case Id: return idText(row);
    case Kind:
        return QString::fromLatin1(row.extended ? "ext" : "std") + (row.remote ? QStringLiteral(" RTR") : QString());
    case Dlc: return QString::number(row.dlc);
    case Count: return QString::number(row.count);
    case Rate: return QString::number(row.rate.inLastSecond(m_nowNs));
    case Period: return timed ? ms(row.intervals.meanNs()) : QString();
    case Min: return timed ? ms(double(row.intervals.minNs())) : QString();
    case Max: return timed ? ms(double(row.intervals.maxNs())) : QString();
    case Jitter: return timed ? ms(row.intervals.stdDevNs()) : QString();
    case Last: return secondsSince(row.lastNs, m_nowNs);
    case Message: return messageName(row);
    default: {
        const int b = column - B0;
        if (b < 0 || b >= row.size)
            return {};
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", unsigned(row.data[size_t(b)]));
        return QString::fromLatin1(hex);
    }
    }
}

QString OverviewModel::messageName(const BusRow &row) const
{
    if (!m_database)
        return {};
    const DbcMessage *message = m_database->find(row.id, row.extended);
    return message ? QString::fromStdString(message->name) : QString();
}

QString OverviewModel::idToolTip(const BusRow &row) const
{
    if (row.other)
        return QStringLiteral("Identifiers beyond the table's %1 rows, counted together").arg(m_stats.maxRows());
    if (!m_gridFilter)
        return {};
    const int mode = filterMode(*m_gridFilter);
    if (mode == kFilterOff)
        return QStringLiteral("Not in Grid1: no ID filter box of the main window is ticked");
    const auto normalised = normaliseHex(idText(row).toStdString());
    const bool accepted = filterAccepts(*m_gridFilter, mode, normalised ? *normalised : std::string());
    return accepted ? QStringLiteral("Shown in Grid1: the main window's ID filter lets it through")
                    : QStringLiteral("Not in Grid1: the main window's ID filter holds it back");
}

QVariant OverviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kHeaders[section]);
    return {};
}

} // namespace orvessa
