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
    "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "Last s"};

const QColor kChangedByte(255, 196, 0);
const QColor kSilentRow(150, 150, 150);

QString idText(const BusRow &row)
{
    char text[12];
    std::snprintf(text, sizeof text, row.extended ? "%08X" : "%03X", unsigned(row.id));
    return QString::fromLatin1(text);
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
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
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
    for (const size_t i : m_order)
        keyed.emplace_back(key(m_stats.row(i)), i);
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
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QVariant OverviewModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BusRow &row = busRow(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: return text(row, column);
    case Qt::TextAlignmentRole:
        return column >= Count && column < B0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
               : column == Last             ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                            : QVariant(Qt::AlignCenter);
    case Qt::BackgroundRole: {
        const int b = column - B0;
        if (row.other || b < 0 || b >= 8 || b >= row.size || row.changedNs[size_t(b)] == kNever)
            return {};
        const int64_t age = m_nowNs - row.changedNs[size_t(b)];
        if (age < 0 || age >= kFadeNs)
            return {};
        QColor colour = kChangedByte;
        colour.setAlphaF(float(1.0 - double(age) / double(kFadeNs)));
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
        case Last: return row.lastNs == kNever ? QString() : QString::number(double(m_nowNs - row.lastNs) / 1e9, 'f', 1);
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
    case Last: return QString::number(std::max<double>(0.0, double(m_nowNs - row.lastNs) / 1e9), 'f', 1);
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
