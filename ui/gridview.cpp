#include "ui/gridview.h"

#include "common/twips.h"
#include "ui/calmscrollbar.h"
#include "ui/fonts.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace orvessa {

namespace {

// The grid's style: the application's, except that it skips the row panel
// the table asks for under every cell, which is empty unless selected or
// alternate and which the application's style works out colours for each time.
class GridStyle final : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_PanelItemViewRow) {
            const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
            if (item && !(item->state & State_Selected) && !(item->features & QStyleOptionViewItem::Alternate))
                return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

void setUpGridView(QTableView &view, double logicalDpi)
{
    view.setFont(layoutFont(LayoutFamily::SansSerif, 8.25));
    auto *style = new GridStyle;
    style->setParent(&view);
    view.setStyle(style);
    view.setItemDelegate(new CentredCellDelegate(&view));
    view.setShowGrid(false); // the cells draw the grid lines
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab move on to the next control; the arrow keys move
    // from cell to cell.
    view.setTabKeyNavigation(false);
    view.setWordWrap(false);
    view.setCornerButtonEnabled(false);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The grid follows the newest rows, so this moves with every tick.
    // Painting all of itself, it spares the frame around the grid a repaint.
    view.setVerticalScrollBar(new CalmScrollBar(Qt::Vertical, &view));
    view.verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);

    const int rowHeight = twipsToPixels(kGridRowTwips, logicalDpi);
    QHeaderView *rows = view.verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(rowHeight);

    QHeaderView *header = view.horizontalHeader();
    header->show();
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    // The columns keep the widths the grid gives them, whatever the font.
    header->setMinimumSectionSize(1);
    header->setFixedHeight(rowHeight);
}

void attachGridModel(QTableView &view, QAbstractItemModel *model)
{
    if (QAbstractItemModel *previous = view.model())
        QObject::disconnect(previous, &QAbstractItemModel::modelReset, &view, nullptr);
    view.setModel(model);
    if (!model)
        return;
    view.setRowHidden(0, true);
    // A reset that changes the number of rows forgets which rows were hidden.
    QObject::connect(model, &QAbstractItemModel::modelReset, &view, [&view] { view.setRowHidden(0, true); });
}

void setGridColumnWidth(QTableView &view, int col, int twips, double logicalDpi)
{
    view.setColumnWidth(col, twipsToPixels(twips, logicalDpi));
}

void scrollGridToTopRow(QTableView &view, int row)
{
    // Per-item scrolling counts shown rows only, and the hidden header row
    // is the one row above every data row.
    view.verticalScrollBar()->setValue(std::max(row, 1) - 1);
}

} // namespace orvessa
