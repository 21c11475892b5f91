#pragma once

#include <QString>

#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QItemSelection;

namespace orvessa {

// What one copy takes at most: the lists may hold millions of lines.
inline constexpr qint64 kCopyRowLimit = 100'000;
inline constexpr qint64 kCopyCharLimit = 8'000'000;

// The selected rows as text, and how many rows there were.
struct CopiedRows {
    QString text;
    qint64 copied = 0;
    qint64 selected = 0;
    bool complete() const { return copied == selected; }
};

// The rows selection touches, from firstRow on, in order: each a line, its
// cells separated by tabs. Rows with no text in any cell are left out when
// skipEmpty (the table's rows not written yet). Stops at kCopyRowLimit rows
// or kCopyCharLimit characters.
CopiedRows copySelectedRows(const QAbstractItemModel &model, const QItemSelection &selection, int firstRow,
                            bool skipEmpty);

// Ctrl+C (copy the selected rows to the clipboard) and Ctrl+A on the view,
// and a context menu with both. copied hears of every copy.
void addCopyActions(QAbstractItemView &view, int firstRow, bool skipEmpty,
                    std::function<void(const CopiedRows &)> copied);

// What the Notice panel says of a copy cut short; empty for a whole one.
QString copiedNotice(const CopiedRows &rows);

} // namespace orvessa
