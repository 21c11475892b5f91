/*
 * Checks the grid helpers and the calm scroll bar: row 0 of the model serves as the header and
 * stays hidden, cells are centred and ruled evenly, and the bar repaints seldom yet ends up right.
 * init builds a new model and view for each test row, set up first, then given the model, then
 * shown. The painting tests call the view's delegate on a white image and look for pixels that are
 * not white. The scroll bar tests run the event loop and count paint events with a PaintCounter.
 */
#include "ui/calmscrollbar.h"
#include "ui/gridview.h"

#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace orvessa;

namespace {

// Includes the header row, so the data rows are 1 to 4094.
constexpr int kRows = 4095;
constexpr int kCols = 3;

// A grid-shaped model whose row 0 holds the header texts, as the message
// grid's model does.
class HeaderRowModel final : public QStandardItemModel {
public:
    explicit HeaderRowModel(int rows = kRows) : QStandardItemModel(0, kCols) { fill(rows); }

    // Replaces the whole content in one reset, as a model may when it is cleared.
    void refill(int rows)
    {
        // The model's signals are blocked between the two reset calls, so a view hears of the
        // reset but not of single rows and items. They are unblocked before endResetModel, or the
        // view would never learn that the reset is over.
        beginResetModel();
        blockSignals(true);
        fill(rows);
        blockSignals(false);
        endResetModel();
    }

private:
    void fill(int rows)
    {
        setRowCount(rows);
        // setItem enlarges a model that is too small, so going on here would give an empty model a
        // row.
        if (rows == 0)
            return;
        for (int col = 0; col < kCols; ++col) {
            const QString text = QStringLiteral("H%1").arg(col);
            setItem(0, col, new QStandardItem(text));
            setHeaderData(col, Qt::Horizontal, text);
        }
        // Data rows have an item in column 0 alone; the cells in the other columns have no text.
        for (int row = 1; row < rows; ++row)
            setItem(row, 0, new QStandardItem(QString::number(row)));
    }
};

// initStyleOption is protected in Qt's delegates. Making it public lets a test read the alignment
// without painting.
class ExposedDelegate final : public CentredCellDelegate {
public:
    using CentredCellDelegate::initStyleOption;
};

// Counts a widget's paint events and the scroll bar value each one showed.
class PaintCounter final : public QObject {
public:
    // Counting starts here, so paints from before are not included. The filter sees an event
    // before the bar does and returns false, so the bar still paints as usual.
    explicit PaintCounter(QScrollBar *bar) : m_bar(bar) { bar->installEventFilter(this); }
    int paints = 0;
    int shownValue = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar && event->type() == QEvent::Paint) {
            ++paints;
            shownValue = m_bar->value();
        }
        return false;
    }

private:
    QScrollBar *m_bar;
};

// The first and last column of an area of the image that hold a pixel other than white.
QPair<int, int> inkColumns(const QImage &image, const QRect &area)
{
    // These starting values lie outside the image. An area that is white throughout leaves them as
    // they are, so a last column of -1 means that nothing was drawn.
    int first = image.width(), last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

} // namespace

class TstGridView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void headerRowShownAsHeader();
    void headerRowHiddenAfterReset_data();
    void headerRowHiddenAfterReset();
    void cellAlignment_data();
    void cellAlignment();
    void columnWidth_data();
    void columnWidth();
    void topRow_data();
    void topRow();
    void cellPainting_data();
    void cellPainting();
    void gridLinesAreEvenOnScaledScreens_data();
    void gridLinesAreEvenOnScaledScreens();
    void scrollBarFollowsCalmly();
    void calmThumbLooksPaintedWhole_data();
    void calmThumbLooksPaintedWhole();
    void calmThumbSettlesAfterTheBarShrinks();

private:
    int firstShownRow() const { return m_view->rowAt(0); }
    bool rowFullyShown(int row) const
    {
        // A row cut by the lower edge does not count as shown, nor does one scrolled out of sight.
        return m_view->viewport()->rect().contains(m_view->visualRect(m_model->index(row, 0)));
    }

    std::unique_ptr<HeaderRowModel> m_model;
    std::unique_ptr<QTableView> m_view;
};

void TstGridView::init()
{
    m_model = std::make_unique<HeaderRowModel>();
    m_view = std::make_unique<QTableView>();
    // A fixed 96 dpi, and not the screen's, goes with the pixel sizes the tests expect.
    setUpGridView(*m_view, 96.0);
    attachGridModel(*m_view, m_model.get());
    m_view->resize(495, 259);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TstGridView::cleanup()
{
    // The view does not own the model but points to it, so it goes first.
    m_view.reset();
    m_model.reset();
}

void TstGridView::headerRowShownAsHeader()
{
    QVERIFY(m_view->horizontalHeader()->isVisible());
    QVERIFY(!m_view->verticalHeader()->isVisible());
    QVERIFY(m_view->verticalScrollBar()->isVisible());
    // The topmost row on show is 1, as row 0 is hidden.
    QCOMPARE(firstShownRow(), 1);
    QCOMPARE(m_view->horizontalHeader()->height(), 16);
    QCOMPARE(m_view->rowHeight(1), 16);
    // The last row is far out of sight, so this shows that the height holds for rows not yet shown
    // too.
    QCOMPARE(m_view->rowHeight(kRows - 1), 16);
    QCOMPARE(m_view->verticalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
}

void TstGridView::headerRowHiddenAfterReset_data()
{
    QTest::addColumn<int>("rowsBefore");
    QTest::addRow("reset keeping the size") << kRows;
    // When the model is attached there is no row 0 to hide yet, so the hiding has to happen on the
    // reset.
    QTest::addRow("filled by a reset from empty") << 0;
}

void TstGridView::headerRowHiddenAfterReset()
{
    QFETCH(int, rowsBefore);
    HeaderRowModel model(rowsBefore);
    attachGridModel(*m_view, &model);
    model.refill(kRows);
    QVERIFY(m_view->isRowHidden(0));
    QCOMPARE(firstShownRow(), 1);
    // The local model is destroyed when the function ends, so the view gets its former model back
    // first.
    attachGridModel(*m_view, m_model.get());
}

void TstGridView::cellAlignment_data()
{
    QTest::addColumn<QVariant>("modelAlignment");
    QTest::addColumn<int>("shown");
    QTest::addRow("centred when the model gives none") << QVariant() << int(Qt::AlignCenter);
    QTest::addRow("the model's alignment when it gives one")
        << QVariant(int(Qt::AlignLeft | Qt::AlignVCenter)) << int(Qt::AlignLeft | Qt::AlignVCenter);
}

void TstGridView::cellAlignment()
{
    QFETCH(QVariant, modelAlignment);
    QFETCH(int, shown);
    // An invalid variant leaves the role without a value, which is the case where the delegate has
    // to choose.
    m_model->setData(m_model->index(1, 0), modelAlignment, Qt::TextAlignmentRole);
    ExposedDelegate delegate;
    QStyleOptionViewItem option;
    delegate.initStyleOption(&option, m_model->index(1, 0));
    QCOMPARE(int(option.displayAlignment), shown);
}

void TstGridView::columnWidth_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::addRow("960 twips at 96 dpi") << 960 << 96.0 << 64;
    // 403 / 15 is 26.87 and gives 27, while the next row's 1344 / 10 is 134.4 and gives 134: the
    // result is rounded to the nearest pixel.
    QTest::addRow("403 twips rounds up at 96 dpi") << 403 << 96.0 << 27;
    QTest::addRow("1344 twips at 144 dpi") << 1344 << 144.0 << 134;
}

void TstGridView::columnWidth()
{
    QFETCH(int, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    setGridColumnWidth(*m_view, 2, twips, dpi);
    QCOMPARE(m_view->columnWidth(2), pixels);
}

void TstGridView::topRow_data()
{
    QTest::addColumn<int>("topRow");
    QTest::addColumn<int>("firstShown"); // -1: the last page, ending with the last row
    QTest::addRow("first data row") << 1 << 1;
    QTest::addRow("row 88") << 88 << 88;
    QTest::addRow("header row gives the first data row") << 0 << 1;
    QTest::addRow("negative row gives the first data row") << -5 << 1;
    QTest::addRow("last row stays at the end") << kRows - 1 << -1;
    QTest::addRow("past the table stays at the end") << kRows + 100 << -1;
}

void TstGridView::topRow()
{
    QFETCH(int, topRow);
    QFETCH(int, firstShown);
    // Moves away first. The view starts at row 1, so a call that did nothing would otherwise pass
    // where row 1 is expected.
    scrollGridToTopRow(*m_view, 200);
    scrollGridToTopRow(*m_view, topRow);
    if (firstShown < 0) {
        QVERIFY(rowFullyShown(kRows - 1));
        // Thirty rows of 16 pixels are 480, more than the view's height of 259, so this row cannot
        // be on the last page.
        QVERIFY(!rowFullyShown(kRows - 30));
        QCOMPARE(m_view->verticalScrollBar()->value(), m_view->verticalScrollBar()->maximum());
    } else {
        QCOMPARE(firstShownRow(), firstShown);
    }
}

void TstGridView::cellPainting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("alignment");
    QTest::addColumn<bool>("whole");
    QTest::addRow("one digit centred") << "7" << QVariant() << true;
    QTest::addRow("three digits fill a data column's cell, whole") << "255" << QVariant() << true;
    QTest::addRow("the model's left alignment") << "12" << QVariant(int(Qt::AlignLeft | Qt::AlignVCenter)) << true;
    QTest::addRow("too wide for the cell, cut by it") << "1234567.123456" << QVariant() << false;
}

void TstGridView::cellPainting()
{
    QFETCH(QString, text);
    QFETCH(QVariant, alignment);
    QFETCH(bool, whole);
    m_model->setData(m_model->index(1, 0), text);
    m_model->setData(m_model->index(1, 0), alignment, Qt::TextAlignmentRole);
    const QRect cell(10, 4, 25, 16); // as wide as D1: columns 10 to 34, rows 4 to 19
    QImage image(50, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.initFrom(m_view.get());
    // initFrom copies the view's state, and a focus mark would count as ink in the checks below.
    option.state &= ~QStyle::State_HasFocus;
    option.rect = cell;
    option.font = m_view->font();
    option.widget = m_view.get();
    {
        // The block ends the painter before the image's pixels are read.
        QPainter painter(&image);
        m_view->itemDelegate()->paint(&painter, option, m_model->index(1, 0));
    }
    // The style hands the colour over as a number. rgb() makes it opaque, as pixels of an RGB32
    // image are.
    const QRgb line = QColor::fromRgba(QRgb(m_view->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, m_view.get()))).rgb();
    // The lines lie inside the cell, in its last column (34) and last row (19), so neighbouring
    // cells do not draw over each other.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        QCOMPARE(image.pixel(cell.right(), y), line);
    for (int x = cell.left(); x < cell.right(); ++x)
        QCOMPARE(image.pixel(x, cell.bottom()), line);
    const QPair<int, int> all = inkColumns(image, image.rect());
    QVERIFY2(all.first >= cell.left() && all.second <= cell.right(), "nothing is drawn outside the cell");
    QCOMPARE(inkColumns(image, QRect(0, 0, image.width(), cell.top())).second, -1);
    QCOMPARE(inkColumns(image, QRect(0, cell.bottom() + 1, image.width(), 4)).second, -1);

    // Leaves out the two lines: columns 10 to 33 and rows 4 to 18 remain for the text.
    const auto [first, last] = inkColumns(image, cell.adjusted(0, 0, -1, -1));
    if (whole) {
        const int width = QFontMetrics(m_view->font()).horizontalAdvance(text);
        // The advance width includes the blank margins of the outer characters, so the ink may
        // differ from it by a few pixels.
        QVERIFY2(std::abs(last - first + 1 - width) <= 3, qPrintable(QString("ink %1 to %2 for %3").arg(first).arg(last).arg(width)));
    }
    // Centred text is centred between the cell's left edge and the line, here at (10 + 33) / 2 =
    // 21.5. Text that is too wide is cut evenly on both sides and so has the same centre.
    if (alignment.isValid())
        QVERIFY2(first <= cell.left() + 4, qPrintable(QString::number(first)));
    else
        QVERIFY2(std::abs((first + last) / 2.0 - (cell.left() + cell.right() - 1) / 2.0) <= 1.5,
                 qPrintable(QString("ink %1 to %2").arg(first).arg(last)));
}

void TstGridView::gridLinesAreEvenOnScaledScreens_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<qreal>("offset"); // where the cells start, in the window's pixels
    QTest::addColumn<int>("thick");    // in the screen's pixels
    QTest::addRow("120 DPI desktop") << 1.25 << 3.0 << 1;
    QTest::addRow("120 DPI, cells starting between the screen's pixels") << 1.25 << 18.0 << 1;
    // A line one window pixel wide would cover one and a half screen pixels here; it has to be a
    // whole number, and the same for all cells.
    QTest::addRow("144 DPI desktop") << 1.5 << 1.0 << 2;
    QTest::addRow("unscaled") << 1.0 << 0.0 << 1;
}

void TstGridView::gridLinesAreEvenOnScaledScreens()
{
    QFETCH(qreal, ratio);
    QFETCH(qreal, offset);
    QFETCH(int, thick);
    constexpr int kCells = 7;
    constexpr int kWidth = 25; // as wide as D1
    // The image is sized in screen pixels and the painter draws in window pixels. With offset 3
    // and ratio 1.25, (3 + 175 + 4) * 1.25 = 227.5 gives 228 columns.
    QImage image(int(std::ceil((offset + kCells * kWidth + 4) * ratio)), int(std::ceil(24 * ratio)),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.initFrom(m_view.get());
    option.state &= ~QStyle::State_HasFocus;
    option.font = m_view->font();
    option.widget = m_view.get();
    {
        QPainter painter(&image);
        painter.translate(offset, 0);
        for (int cell = 0; cell < kCells; ++cell) {
            option.rect = QRect(cell * kWidth, 2, kWidth, 16);
            // This cell has no text, so nothing but grid lines can cross the row of pixels
            // examined below.
            m_view->itemDelegate()->paint(&painter, option, m_model->index(2, 1));
        }
    }
    const QRgb line = QColor::fromRgba(QRgb(m_view->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, m_view.get()))).rgb();
    // Across the middle of the cells: every line equally thick.
    const int y = int(10 * ratio);
    // One entry per stretch of line-coloured pixels, holding its length. A pixel whose left
    // neighbour has the colour too extends the last stretch, so back() always has an entry there.
    QList<int> runs;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) != line)
            continue;
        if (x > 0 && image.pixel(x - 1, y) == line)
            ++runs.back();
        else
            runs.append(1);
    }
    // Compares the number of lines as well: seven cells must give seven stretches, each of the
    // expected thickness.
    QCOMPARE(runs, QList<int>(kCells, thick));
}

void TstGridView::scrollBarFollowsCalmly()
{
    QScrollBar *bar = m_view->verticalScrollBar();
    PaintCounter counter(bar);
    // Events are processed after each change, so a bar that repainted on every change would be
    // painted about 300 times. The last value must still be shown in the end.
    for (int value = 1; value <= 300; ++value) {
        bar->setValue(value);
        QCoreApplication::processEvents();
    }
    QVERIFY2(counter.paints <= 2, qPrintable(QString::number(counter.paints)));
    QTRY_COMPARE(counter.shownValue, 300);

    // Dragged by the user, the thumb follows at once.
    bar->setSliderDown(true);
    const int paints = counter.paints;
    bar->setValue(1000);
    QTRY_COMPARE(counter.shownValue, 1000);
    // Exactly one more paint: the jump to 1000 is shown directly and not painted a second time.
    QCOMPARE(counter.paints, paints + 1);
    bar->setSliderDown(false);
}

void TstGridView::calmThumbLooksPaintedWhole_data()
{
    // Each value is set; a negative one is set and then waited for until shown.
    QTest::addColumn<QList<int>>("values");
    QList<int> creep;
    for (int value = 1; value <= 80; ++value)
        creep << value;
    QTest::addRow("a row at a time") << creep;
    // The sign is a mark and not part of the value: -100 sets 100 and waits until a paint has
    // shown it.
    QTest::addRow("shown step by step downwards") << QList<int>{-100, -400, -900, -1600, -2500};
    QTest::addRow("shown step by step upwards") << QList<int>{-3000, -2200, -1500, -700, -30};
    // 900 and 1300 are set without waiting, so the thumb may go from 500 to 1700 without being
    // painted in between.
    QTest::addRow("moved again before it was shown") << QList<int>{-500, 900, 1300, -1700, 40, 3900, -2600};
}

// A thumb repainted in parts, as the calm scroll bar does, ends up looking
// as the whole bar painted afresh, with nothing left of where it was.
void TstGridView::calmThumbLooksPaintedWhole()
{
    QFETCH(QList<int>, values);
    QScrollBar *bar = m_view->verticalScrollBar();
    PaintCounter counter(bar);
    for (const int value : values) {
        bar->setValue(std::abs(value));
        if (value < 0)
            QTRY_COMPARE(counter.shownValue, -value);
        else
            QCoreApplication::processEvents();
    }
    // The grab below takes coordinates relative to the window, not to the bar.
    const QPoint at = bar->mapTo(m_view->window(), QPoint(0, 0));
    const auto onScreen = [&] {
        // Takes the pixels as they are on the screen, put together by the partial repaints, while
        // bar->grab() paints the bar anew. Both become RGB32 so that they can be compared.
        return m_view->screen()
            ->grabWindow(m_view->window()->winId(), at.x(), at.y(), bar->width(), bar->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage whole = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The last repaint may still be pending, so the screen is grabbed again until it matches.
    QTRY_COMPARE(onScreen(), whole);
}

// A thumb at the end of a bar that then shrinks lay partly where the bar
// no longer is; the bar must not keep repainting for it.
void TstGridView::calmThumbSettlesAfterTheBarShrinks()
{
    CalmScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    bar.setPageStep(10);
    bar.resize(14, 200);
    // At its maximum the thumb lies at the lower end, near 200. Halving the height puts that place
    // outside the bar.
    bar.setValue(100);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    PaintCounter counter(&bar);
    bar.resize(14, 100);
    QTRY_VERIFY(counter.paints > 0);
    const int paints = counter.paints;
    // A bar that asked for another repaint in each paint would add one per round. A single late
    // paint is accepted.
    for (int round = 0; round < 20; ++round)
        QCoreApplication::processEvents();
    QVERIFY2(counter.paints <= paints + 1, qPrintable(QString::number(counter.paints - paints)));
}

QTEST_MAIN(TstGridView)
#include "tst_gridview.moc"
