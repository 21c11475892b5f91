#include "ui/copyrows.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelection>
#include <QLocale>

#include <algorithm>
#include <utility>
#include <vector>

namespace orvessa {

namespace {

// The selection's rows as sorted spans that do not overlap: a table's
// selection holds a range per block of cells, a list's one for millions of rows.
std::vector<std::pair<int, int>> selectedSpans(const QItemSelection &selection, int firstRow)
{
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange &range : selection)
        if (range.isValid() && range.bottom() >= firstRow)
            spans.emplace_back(std::max(range.top(), firstRow), range.bottom());
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto &span : spans) {
        if (!merged.empty() && span.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

QString rowText(const QAbstractItemModel &model, int row, bool &empty)
{
    QString line;
    empty = true;
    for (int col = 0; col < model.columnCount(); ++col) {
        const QString cell = model.data(model.index(row, col)).toString();
        if (col > 0)
            line += QLatin1Char('\t');
        line += cell;
        empty = empty && cell.isEmpty();
    }
    return line;
}

} // namespace

CopiedRows copySelectedRows(const QAbstractItemModel &model, const QItemSelection &selection, int firstRow,
                            bool skipEmpty)
{
    CopiedRows rows;
    bool full = false;
    for (const auto &[top, bottom] : selectedSpans(selection, firstRow)) {
        for (int row = top; row <= bottom; ++row) {
            // Past the bound, rows that need no reading to be counted are counted at once.
            if (full && !skipEmpty) {
                rows.selected += bottom - row + 1;
                break;
            }
            bool empty = true;
            const QString line = rowText(model, row, empty);
            if (skipEmpty && empty)
                continue;
            ++rows.selected;
            if (full)
                continue;
            if (rows.copied == kCopyRowLimit || rows.text.size() + line.size() + 1 > kCopyCharLimit) {
                full = true;
                continue;
            }
            rows.text += line;
            rows.text += QLatin1Char('\n');
            ++rows.copied;
        }
    }
    return rows;
}

void addCopyActions(QAbstractItemView &view, int firstRow, bool skipEmpty,
                    std::function<void(const CopiedRows &)> copied)
{
    auto *copy = new QAction(QStringLiteral("Copy"), &view);
    copy->setObjectName("Copy");
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    auto *selectAll = new QAction(QStringLiteral("Select All"), &view);
    selectAll->setObjectName("SelectAll");
    selectAll->setShortcut(QKeySequence::SelectAll);
    selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view.addAction(copy);
    view.addAction(selectAll);
    view.setContextMenuPolicy(Qt::ActionsContextMenu);

    QObject::connect(copy, &QAction::triggered, &view, [&view, firstRow, skipEmpty, copied = std::move(copied)] {
        if (!view.model() || !view.selectionModel())
            return;
        const CopiedRows rows = copySelectedRows(*view.model(), view.selectionModel()->selection(), firstRow, skipEmpty);
        if (rows.copied > 0)
            QGuiApplication::clipboard()->setText(rows.text);
        if (copied)
            copied(rows);
    });
    QObject::connect(selectAll, &QAction::triggered, &view, &QAbstractItemView::selectAll);
}

QString copiedNotice(const CopiedRows &rows)
{
    if (rows.complete())
        return {};
    const QLocale locale = QLocale::system();
    return QStringLiteral("Copied %1 of %2 selected lines: a copy takes at most %3 lines or %4 characters")
        .arg(locale.toString(rows.copied), locale.toString(rows.selected), locale.toString(kCopyRowLimit),
             locale.toString(kCopyCharLimit));
}

} // namespace orvessa
