#include "ui/linelistview.h"

#include "ui/calmscrollbar.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvessa {

namespace {

// The scroll area lays its children out again at every new range; with both
// bars shown that restacks them, which repaints both whole at every tick.
// So it hears only of a range that gains or loses something to scroll, or
// that moves the bar's value.
void setQuietRange(QScrollBar &bar, int maximum)
{
    // Growing from 80 to 85 with the value at 80 stays silent. Going from 0 to 5 is announced, and
    // so is shrinking from 80 to 50 with the value at 70: the value is then forced to 50 and the
    // contents must scroll with it. A null blocker blocks nothing.
    const bool quiet = (bar.maximum() > 0) == (maximum > 0) && bar.value() <= maximum;
    const QSignalBlocker blocker(quiet ? &bar : nullptr);
    bar.setRange(0, maximum);
}

} // namespace

LineListView::LineListView(ScreenTicker &ticker, QWidget *parent) : QListView(parent), m_ticker(ticker)
{
    setUniformItemSizes(true);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    // The scroll range grows at every tick while lines pour in.
    setVerticalScrollBar(new CalmScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new CalmScrollBar(Qt::Horizontal, this));
    // Scroll bars paint all of themselves; said so, they spare the widgets
    // beneath a repaint each time they change.
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        bar->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_ticker, &ScreenTicker::tick, this, &LineListView::onTick);
    measureFont();
}

int LineListView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int LineListView::topRow() const
{
    return verticalScrollBar()->value();
}

int LineListView::pageRows() const
{
    // A viewport of 330 pixels with rows of 16 gives 20; the 10 pixels left over show part of row
    // topRow() + 20.
    return std::max(1, viewport()->height() / m_rowHeight);
}

int LineListView::rowAtY(int y) const
{
    // Rounds down for a negative y too, where plain division would round towards zero. With rows
    // of 16 pixels, y = -1 and y = -16 both give one row up and y = -17 gives two, so an area
    // reaching above the viewport finds the rows scrolled out there.
    const int rowsDown = y >= 0 ? y / m_rowHeight : -((m_rowHeight - 1 - y) / m_rowHeight);
    return topRow() + rowsDown;
}

QModelIndex LineListView::rowIndex(int row) const
{
    // Needs a model and does not check for one: callers test model() first or stop at a rowCount()
    // of zero.
    return model()->index(row, modelColumn(), rootIndex());
}

QRect LineListView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn())
        return {};
    // Rows out of view get a rectangle too. With top row 10 and rows of 16 pixels, row 12 starts
    // at y = 32 and row 9 at y = -16.
    return {-horizontalOffset(), (index.row() - topRow()) * m_rowHeight,
            std::max(m_contentWidth, viewport()->width()), m_rowHeight};
}

QModelIndex LineListView::indexAt(const QPoint &point) const
{
    if (!model() || point.y() < 0)
        return {};
    const int row = rowAtY(point.y());
    if (row >= rowCount() || point.x() + horizontalOffset() >= std::max(m_contentWidth, viewport()->width()))
        return {};
    return rowIndex(row);
}

void LineListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.parent() != rootIndex())
        return;
    // The scroll range may still lag behind inserted rows.
    if (m_catchUpPending)
        updateGeometries();
    const int row = index.row();
    const int page = pageRows();
    int top = topRow();
    // With top row 10 and a page of 20, EnsureVisible leaves the view alone for row 25, makes row
    // 4 the top, and for row 35 moves the top to 16, so that row 35 is the last whole one.
    switch (hint) {
    case EnsureVisible:
        if (row < top)
            top = row;
        else if (row >= top + page)
            top = row - page + 1;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - page + 1;
        break;
    case PositionAtCenter:
        top = row - page / 2;
        break;
    }
    // The bar clamps the value to its range, so a negative top, as from centring row 3, ends at 0.
    verticalScrollBar()->setValue(top);
}

// This and the handlers below pass QListView by, which would lay every row out again.
void LineListView::doItemsLayout()
{
    // Measured first, because the base layout updates the geometries, which divide by the row
    // height.
    measureFont();
    QAbstractItemView::doItemsLayout();
}

void LineListView::reset()
{
    // The widest row belonged to the old contents; kept, it could leave a horizontal range wider
    // than the new rows need.
    m_contentWidth = 0;
    m_firstChangedRow = INT_MAX;
    m_followEnd = false;
    QListView::reset();
}

void LineListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent != rootIndex())
        return;
    // Like a terminal: a view at the end follows rows added there, until the
    // user scrolls away; rows added on top show there anyway. The range may
    // lag behind, so this is the end as the view last showed it.
    const QScrollBar *rows = verticalScrollBar();
    // With 100 rows, a page of 20 and the bar at its maximum of 80, inserting rows 100 to 104 sets
    // the flag. Each insertion decides anew, so a later one elsewhere before the tick clears it.
    m_followEnd = end + 1 == rowCount() && rows->value() >= rows->maximum();
    rowsChanged(start);
}

void LineListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // The rows are still in the model at this point, so the new range cannot be worked out yet;
    // that is left to the tick.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    if (parent == rootIndex())
        rowsChanged(start);
}

void LineListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void LineListView::rowsChanged(int first)
{
    m_firstChangedRow = std::min(m_firstChangedRow, first);
    scheduleCatchUp();
}

void LineListView::scheduleCatchUp()
{
    m_catchUpPending = true;
    m_ticker.request();
}

void LineListView::onTick()
{
    // A shared ticker also ticks for others; the flag tells whether this view has anything to do.
    if (m_catchUpPending)
        catchUp();
}

void LineListView::catchUp()
{
    // Following the end scrolls, which repaints everything in view: that
    // waits for the scroll bars' pace. Meanwhile the range stays as shown,
    // so the view is still at its end when the time comes.
    if (m_followEnd && m_sinceFollow.isValid() && m_sinceFollow.elapsed() < CalmScrollBar::kRepaintMs) {
        m_ticker.request();
        return;
    }
    m_catchUpPending = false;
    // The scroll bars repaint a new range at their own calm pace.
    updateGeometries();
    if (m_firstChangedRow <= topRow() + pageRows())
        viewport()->update();
    m_firstChangedRow = INT_MAX;
}

void LineListView::scrollContentsBy(int dx, int dy)
{
    // The vertical scroll bar counts rows.
    QAbstractItemView::scrollContentsBy(dx, dy * m_rowHeight);
}

void LineListView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
}

int LineListView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int LineListView::verticalOffset() const
{
    return topRow() * m_rowHeight;
}

QModelIndex LineListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = rowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return rowIndex(0);
    int row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= pageRows();
        break;
    case MovePageDown:
        row += pageRows();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    // With 100 rows and a page of 20, page down from row 90 gives 110 and ends at 99. The early
    // return for no rows keeps the upper bound from falling below the lower.
    return rowIndex(std::clamp(row, 0, rows - 1));
}

void LineListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    const int rows = rowCount();
    if (!selectionModel() || rows == 0)
        return;
    const QRect area = rect.normalized();
    const int first = std::max(rowAtY(area.top()), 0);
    const int last = std::min(rowAtY(area.bottom()), rows - 1);
    // An area wholly below the last row selects nothing, yet the command is still passed on so
    // that a clearing flag in it takes effect.
    if (first > last) {
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    selectionModel()->select(QItemSelection(rowIndex(first), rowIndex(last)), command);
}

QRegion LineListView::visualRegionForSelection(const QItemSelection &selection) const
{
    const int top = topRow();
    const int bottom = top + pageRows();
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        if (range.parent() != rootIndex() || range.left() > modelColumn() || range.right() < modelColumn())
            continue;
        // Clipping to the view keeps the rectangle small however long the range: rows 5 to 1000000
        // with top row 10 and a page of 20 give rows 10 to 30, the last being the one that may
        // show in part.
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last)
            region += QRect(0, (first - top) * m_rowHeight, viewport()->width(), (last - first + 1) * m_rowHeight);
    }
    return region;
}

void LineListView::updateGeometries()
{
    const int page = pageRows();
    QScrollBar *rows = verticalScrollBar();
    const bool atEnd = rows->value() >= rows->maximum();
    // A page that shrinks under a view scrolled to its end (the horizontal
    // bar coming with the first wide rows) would leave it a row short of
    // the end, and so no longer following; it stays at the end instead.
    const bool keepEnd = atEnd && rows->maximum() > 0 && rows->pageStep() != page;
    const bool follow = (std::exchange(m_followEnd, false) && atEnd) || keepEnd;
    rows->setSingleStep(1);
    rows->setPageStep(page);
    setQuietRange(*rows, std::max(0, rowCount() - page));
    if (follow) {
        rows->setValue(rows->maximum());
        m_sinceFollow.start();
    }
    const int width = viewport()->width();
    horizontalScrollBar()->setSingleStep(std::max(1, m_rowHeight));
    horizontalScrollBar()->setPageStep(std::max(1, width));
    setQuietRange(*horizontalScrollBar(), std::max(0, m_contentWidth - width));
    QAbstractItemView::updateGeometries();
}

QSize LineListView::viewportSizeHint() const
{
    return QAbstractItemView::viewportSizeHint();
}

void LineListView::measureFont()
{
    // Without kerning the text is as wide as the sum of its characters, so
    // a row can be cut anywhere and drawn from the cut.
    m_textFont = font();
    m_textFont.setKerning(false);
    const QFontMetricsF metrics(m_textFont);
    for (size_t c = 0; c < m_latin1Advances.size(); ++c)
        m_latin1Advances[c] = metrics.horizontalAdvance(QChar(char16_t(c)));

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0");
    const int styled = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    // At least 1, because the row arithmetic divides by it.
    m_rowHeight = std::max({1, styled, int(std::ceil(metrics.height()))});
    m_textMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

qreal LineListView::advance(QChar c) const
{
    if (c.unicode() < m_latin1Advances.size())
        return m_latin1Advances[c.unicode()];
    return QFontMetricsF(m_textFont).horizontalAdvance(c);
}

// Skips characters that end left of the view, takes those up to its right edge, then adds up the
// rest for the full width. With 50 characters of 8 pixels, textLeft -20 and a viewport of 100, two
// are skipped (left -4), 13 are taken (width 104), and the full width is 400.
LineListView::TextCut LineListView::cutToView(const QString &text, qreal textLeft) const
{
    TextCut cut;
    const qreal right = viewport()->width();
    const qsizetype size = text.size();
    qreal x = textLeft;
    qsizetype i = 0;
    for (; i < size && x + advance(text[i]) <= 0; ++i)
        x += advance(text[i]);
    cut.first = int(i);
    cut.left = x;
    for (; i < size && x < right; ++i)
        x += advance(text[i]);
    cut.count = int(i) - cut.first;
    cut.width = x - cut.left;
    for (; i < size; ++i)
        x += advance(text[i]);
    cut.fullWidth = x - textLeft;
    return cut;
}

void LineListView::paintEvent(QPaintEvent *event)
{
    if (!model())
        return;
    const int rows = rowCount();
    const QRect area = event->rect();
    const int first = std::max(rowAtY(area.top()), 0);
    const int last = std::min(rowAtY(area.bottom()), rows - 1);
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    // These states describe the widget as a whole; paintRow() sets the focus again for the current
    // row alone.
    base.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    const bool focus = hasFocus() || viewport()->hasFocus();
    QPainter painter(viewport());
    painter.setFont(m_textFont);
    const int widestBefore = m_contentWidth;
    for (int row = first; row <= last; ++row)
        paintRow(painter, base, rowIndex(row), focus);
    // A wider row than any before widens the scroll range at the next tick.
    if (m_contentWidth > widestBefore)
        scheduleCatchUp();
}

void LineListView::paintRow(QPainter &painter, const QStyleOptionViewItem &base, const QModelIndex &index, bool focus)
{
    QStyleOptionViewItem option = base;
    option.rect = visualRect(index);
    option.index = index;
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    if (selected)
        option.state |= QStyle::State_Selected;
    if (!(model()->flags(index) & Qt::ItemIsEnabled))
        option.state &= ~QStyle::State_Enabled;
    const bool hasFocus = focus && index == currentIndex();
    if (hasFocus)
        option.state |= QStyle::State_HasFocus;
    // Disabled wins over inactive, so a disabled row looks the same whether or not the window is
    // active.
    QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    option.palette.setCurrentColorGroup(group);
    style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &painter, this);

    const QString text = index.data(Qt::DisplayRole).toString();
    const TextCut cut = cutToView(text, option.rect.left() + m_textMargin);
    // Learnt from painted rows alone, so the range can grow as wider rows scroll into view. A text
    // of 400 pixels with a margin of 3 on each side counts as 406.
    m_contentWidth = std::max(m_contentWidth, int(std::ceil(cut.fullWidth)) + 2 * m_textMargin);
    if (cut.count > 0) {
        painter.setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(QRectF(cut.left, option.rect.top(), cut.width + 1, option.rect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text.mid(cut.first, cut.count));
    }

    if (hasFocus) {
        QStyleOptionFocusRect frame;
        // Copies just the part that all style options share, such as rectangle, state and palette,
        // since the frame's option is of another type.
        frame.QStyleOption::operator=(option);
        frame.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        frame.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
}

} // namespace orvessa
