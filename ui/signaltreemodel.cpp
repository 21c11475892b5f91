/*
 * Shows decoded bus signals as a two-level tree for Qt views, message rows on top and signal rows
 * beneath. refresh() copies new readings from BusSignals into m_shown and announces row and value
 * changes, so views keep a steady picture between calls. data() reads those copies, and first
 * catches up a message that refresh() left behind while it was out of sight. Check marks are not
 * copied: they are read from and written to BusSignals directly. A top row's number equals its
 * entry number, so entries and m_shown must stay in step.
 */
#include "ui/signaltreemodel.h"

#include <QColor>

#include <cmath>

namespace orvessa {

namespace {

// In the order of the Column enum, as headerData() indexes it by section.
const char *const kHeaders[SignalTreeModel::ColumnCount] = {"Message / signal", "Value", "Text", "Raw", "Min",
                                                            "Max"};
const QColor kOutOfRange(255, 190, 190);
// A top row's internal id. A signal row carries its message's row plus one instead, so children of
// message 0 have id 1 and are not taken for top rows.
constexpr quintptr kTop = 0;

// Fifteen digits at most: a scaled value such as 249 * 0.4 reads 99.6, not
// the 99.60000000000001 that the exact digits of its double give.
QString shownValue(double value, char point)
{
    QString text = QString::number(value, 'g', 15);
    if (point != '.')
        text.replace(QLatin1Char('.'), QLatin1Char(point));
    return text;
}

QString withUnit(const DbcSignal &signal, double value, char point)
{
    QString text = shownValue(value, point);
    if (!signal.unit.empty())
        text += ' ' + QString::fromStdString(signal.unit);
    return text;
}

} // namespace

// Starts with no rows, even when entries exist already; the first refresh() inserts them.
SignalTreeModel::SignalTreeModel(BusSignals &decoded, char decimalPoint, QObject *parent)
    : QAbstractItemModel(parent), m_signals(decoded), m_point(decimalPoint), m_generation(decoded.generation())
{
}

void SignalTreeModel::refresh()
{
    // Another generation means the copied rows no longer match the entries, whatever their number.
    // Clearing inside a reset makes views drop their indexes, and the step below then inserts the
    // new entries from row 0.
    if (m_signals.generation() != m_generation) {
        beginResetModel();
        m_generation = m_signals.generation();
        m_shown.clear();
        endResetModel();
    }
    // New entries go at the end: with 3 rows shown and 5 entries, rows 3 and 4 are inserted. They
    // start with no signal rows, which the loop below adds.
    if (m_signals.entryCount() > m_shown.size()) {
        beginInsertRows({}, int(m_shown.size()), int(m_signals.entryCount()) - 1);
        m_shown.resize(m_signals.entryCount());
        endInsertRows();
    }
    for (size_t e = 0; e < m_shown.size(); ++e) {
        const BusSignals::Entry &entry = m_signals.entry(e);
        Shown &shown = m_shown[e];
        if (shown.frames == entry.frames)
            continue;
        const bool inSight = int(e) >= m_firstShown && int(e) <= m_lastShown;
        // Out of sight, a message whose rows never change in number is taken
        // in when it is next drawn, not decoded at every tick meanwhile.
        const bool fixedRows = !entry.readings.message().multiplexed && !shown.readings.empty();
        // A multiplexed message goes on even out of sight, since its row count may change and that
        // has to be announced here, not while a view is drawing. So does a message with no signal
        // rows yet.
        if (!inSight && fixedRows) {
            shown.behind = true;
            continue;
        }
        const QModelIndex top = index(int(e), 0);
        const std::vector<SignalReading> &latest = entry.readings.latest();
        const int before = int(shown.readings.size());
        const int after = int(latest.size());
        // A multiplexor that changed value brings other signals in force.
        if (after < before) {
            // Rows go from the end, whichever signals left: with 5 shown and 3 now in force, rows
            // 3 and 4 are removed, and takeIn() then rewrites rows 0 to 2.
            beginRemoveRows(top, after, before - 1);
            shown.readings.resize(size_t(after));
            endRemoveRows();
        }
        if (after > before) {
            beginInsertRows(top, before, after - 1);
            shown.readings.resize(size_t(after));
            endInsertRows();
        }
        // The row count already matches by now, so replacing the readings leaves the views' row
        // counts valid.
        takeIn(entry, shown);
        if (!inSight)
            continue;
        emit dataChanged(index(int(e), 0), index(int(e), ColumnCount - 1));
        // A view looks each cell of a collapsed row's children up among all its rows, in vain.
        if (after > 0 && (!m_childrenShown || m_childrenShown(int(e))))
            emit dataChanged(index(0, 0, top), index(after - 1, ColumnCount - 1, top));
    }
}

// Minimum and maximum are indexed by a signal's place in the message's list, not by row, since a
// multiplexed message may show just some of its signals. NaN marks a signal not seen yet, which
// cellText() leaves blank.
void SignalTreeModel::takeIn(const BusSignals::Entry &entry, Shown &shown) const
{
    shown.frames = entry.frames;
    shown.behind = false;
    shown.readings = entry.readings.latest();
    const size_t count = entry.readings.message().signalList.size();
    shown.minimum.resize(count);
    shown.maximum.resize(count);
    for (size_t s = 0; s < count; ++s) {
        const bool seen = entry.readings.seen(s);
        shown.minimum[s] = seen ? entry.readings.minimum(s) : std::nan("");
        shown.maximum[s] = seen ? entry.readings.maximum(s) : std::nan("");
    }
}

// A const method may rewrite the copy because m_shown is mutable. No row signals are needed:
// refresh() sets behind just for messages with a fixed number of rows.
const SignalTreeModel::Shown &SignalTreeModel::current(size_t e) const
{
    Shown &shown = m_shown[e];
    if (shown.behind)
        takeIn(m_signals.entry(e), shown);
    return shown;
}

// Undoes the numbering of index(): a signal row with id 3 belongs to entry 2. The index must be
// valid, as an invalid one has row -1, which would become a huge entry number.
size_t SignalTreeModel::entryOf(const QModelIndex &index) const
{
    return index.internalId() == kTop ? size_t(index.row()) : size_t(index.internalId() - 1);
}

int SignalTreeModel::signalOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == kTop)
        return -1;
    const Shown &shown = m_shown[entryOf(index)];
    return size_t(index.row()) < shown.readings.size() ? shown.readings[size_t(index.row())].signal : -1;
}

// Searches the rows taken in so far, so an entry that came after the last refresh() is not found.
// The extended flag is compared too, because an 11-bit and a 29-bit identifier can have the same
// number.
QModelIndex SignalTreeModel::messageRow(bool sent, uint32_t id, bool extended) const
{
    for (size_t e = 0; e < m_shown.size(); ++e) {
        const BusSignals::Entry &entry = m_signals.entry(e);
        const DbcMessage &message = entry.readings.message();
        if (entry.sent == sent && message.id == id && message.extended == extended)
            return index(int(e), 0);
    }
    return {};
}

void SignalTreeModel::togglePicked(const QModelIndex &index)
{
    const int signal = signalOf(index);
    if (signal < 0)
        return;
    const size_t entry = entryOf(index);
    // The pick is stored before either signal goes out, so a listener that asks for it reads the
    // new state.
    m_signals.setPicked(entry, uint16_t(signal), !m_signals.picked(entry, uint16_t(signal)));
    const QModelIndex name = index.siblingAtColumn(Name);
    emit dataChanged(name, name, {Qt::CheckStateRole});
    emit pickedChanged();
}

QModelIndex SignalTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid())
        return size_t(row) < m_shown.size() ? createIndex(row, column, kTop) : QModelIndex();
    if (parent.internalId() != kTop || size_t(parent.row()) >= m_shown.size()
        || size_t(row) >= m_shown[size_t(parent.row())].readings.size())
        return {};
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex SignalTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kTop)
        return {};
    // Column 0, because rowCount() gives children to that column alone.
    return createIndex(int(child.internalId() - 1), 0, kTop);
}

int SignalTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_shown.size());
    if (parent.internalId() != kTop || parent.column() != 0)
        return 0;
    return int(m_shown[size_t(parent.row())].readings.size());
}

int SignalTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

// A signal not present in the latest reading leaves Value, Text and Raw blank, while its minimum
// and maximum stay.
QString SignalTreeModel::cellText(const BusSignals::Entry &entry, const Shown &shown, int row, int column) const
{
    const DbcMessage &message = entry.readings.message();
    const SignalReading &reading = shown.readings[size_t(row)];
    const DbcSignal &signal = message.signalList[reading.signal];
    switch (column) {
    case Name: return QString::fromStdString(signal.name);
    case Value: return reading.present ? withUnit(signal, reading.value, m_point) : QString();
    case Text: {
        const std::string *text = reading.present ? signal.valueText(reading.raw) : nullptr;
        return text ? QString::fromStdString(*text) : QString();
    }
    case Raw:
        if (!reading.present)
            return {};
        // Four bits to a digit: a 32-bit signal is padded to 8 hex digits.
        return signal.type == ValueType::Integer
                   ? QString::number(reading.raw)
                   : QStringLiteral("0x%1").arg(quint64(reading.raw), signal.length / 4, 16, QChar('0')).toUpper();
    case Minimum:
    case Maximum: {
        const double v = column == Minimum ? shown.minimum[reading.signal] : shown.maximum[reading.signal];
        return std::isnan(v) ? QString() : withUnit(signal, v, m_point);
    }
    default: return {};
    }
}

QVariant SignalTreeModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const size_t e = entryOf(index);
    const BusSignals::Entry &entry = m_signals.entry(e);
    // Catches up a row left behind; otherwise the values of the last tick stand, though the entry
    // may have had frames since.
    const Shown &shown = current(e);
    const DbcMessage &message = entry.readings.message();
    if (index.internalId() == kTop) {
        // Identifiers take at least 3 hex digits, or 8 when extended: 1001 reads 3E9.
        if (role == Qt::DisplayRole && index.column() == Name)
            return QString::asprintf(message.extended ? "%s %08X " : "%s %03X ", entry.sent ? "Tx" : "Rx",
                                     unsigned(message.id))
                   + QString::fromStdString(message.name);
        if (role == Qt::DisplayRole && index.column() == Value)
            return QStringLiteral("%1 frames").arg(shown.frames);
        if (role == Qt::ToolTipRole && index.column() == Name)
            return QString::fromStdString(message.file + (message.comment.empty() ? "" : "\n" + message.comment));
        return {};
    }
    const SignalReading &reading = shown.readings[size_t(index.row())];
    const DbcSignal &signal = message.signalList[reading.signal];
    switch (role) {
    case Qt::DisplayRole: return cellText(entry, shown, index.row(), index.column());
    case Qt::CheckStateRole:
        if (index.column() != Name)
            return {};
        return m_signals.picked(e, reading.signal) ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
        return index.column() == Value && reading.present && !reading.inRange ? QVariant(kOutOfRange) : QVariant();
    case Qt::ToolTipRole:
        if (index.column() == Value && reading.present && !reading.inRange)
            return QStringLiteral("Outside the range the DBC file gives: [%1, %2]")
                .arg(shownValue(signal.minimum, m_point), shownValue(signal.maximum, m_point));
        if (index.column() == Name && !signal.comment.empty())
            return QString::fromStdString(signal.comment);
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == Name || index.column() == Text ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                                : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default: return {};
    }
}

bool SignalTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != Name || signalOf(index) < 0)
        return false;
    const size_t e = entryOf(index);
    const bool on = value.toInt() == Qt::Checked;
    // Toggles on a difference alone, so setting the state a box already has emits nothing.
    if (m_signals.picked(e, uint16_t(signalOf(index))) != on)
        togglePicked(index);
    return true;
}

Qt::ItemFlags SignalTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.internalId() != kTop && index.column() == Name)
        f |= Qt::ItemIsUserCheckable;
    if (index.internalId() != kTop)
        f |= Qt::ItemNeverHasChildren;
    return f;
}

QVariant SignalTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromLatin1(kHeaders[section]);
    return {};
}

} // namespace orvessa
