/*
 * Checks that LineListView asks for and paints just what is in view, and where it stands when rows
 * arrive. CountingModel serves the tests of text requests, keys and mouse, LineListModel those in
 * which rows are added. Added rows may show up only after the event loop has run, so the tests
 * wait with the QTRY macros before they compare positions. The vertical scroll bar counts rows,
 * with a maximum of the row count less page(), and expected places are written in terms of page()
 * because the row height is not fixed here.
 */
#include "lists/linelistmodel.h"
#include "ui/linelistview.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <memory>

using namespace orvessa;

namespace {

// A list of any length whose texts are made from the row, counting which
// rows were asked for their text.
class CountingModel final : public QAbstractListModel {
public:
    explicit CountingModel(int rows) : m_rows(rows) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Requests for other roles have returned by now, so the set holds only rows whose text was
        // wanted. It is mutable because data() is const.
        asked.insert(index.row());
        return QString("t%1800112233445566778   12.345678").arg(index.row(), 3, 16, QChar('0'));
    }
    mutable QSet<int> asked;

private:
    int m_rows;
};

// The number makes the texts distinguishable, so a test can tell which row it has found. Negative
// numbers work too: line(-3) starts with "t-3".
std::string line(int n)
{
    return "t" + std::to_string(n) + "8001122334455667788";
}

} // namespace

class TstLineListView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void onlyRowsInViewAreAskedForText();
    void keys_data();
    void keys();
    void clickSelectsTheRowUnderTheMouse();
    void insertedRowsCatchUpAtTheNextFrame();
    void longRowIsCutToWhatIsInView();
    void followsRowsAddedAtTheEndUntilScrolledAway();
    void followsWhenTheFirstRowsAreWiderThanTheView();
    void rowsAddedOnTopShowAtTheTop();

private:
    void show(QAbstractItemModel *model)
    {
        m_view->setModel(model);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    // Gives -1 when there is no row at the top, as in an empty list.
    int firstShownRow() const { return m_view->indexAt(QPoint(1, 1)).row(); }
    // Counts whole rows, as the division drops one cut by the lower edge. The horizontal scroll
    // bar makes the viewport lower when it appears, so the tests call this again each time and
    // keep no copy.
    int page() const { return m_view->viewport()->height() / m_view->rowHeight(); }
    // Paints, then waits for the tick that fits the horizontal range to the
    // widest row painted and shows its scroll bar.
    bool scrollRangeSettled()
    {
        (void)m_view->viewport()->grab();
        // The maximum alone is not enough to wait for: the bar takes height from the viewport once
        // visible, and page() changes with it.
        return QTest::qWaitFor([this] {
            const QScrollBar *bar = m_view->horizontalScrollBar();
            return bar->maximum() == m_view->contentWidth() - m_view->viewport()->width() && bar->isVisible();
        });
    }

    // The view is built on this ticker, so it is declared first and outlives the view. The tests
    // that use a LineListModel give the model a ticker of its own.
    ScreenTicker m_ticker;
    std::unique_ptr<LineListView> m_view;
};

void TstLineListView::init()
{
    m_view = std::make_unique<LineListView>(m_ticker);
    m_view->resize(250, 134);
}

void TstLineListView::cleanup()
{
    m_view.reset();
}

void TstLineListView::onlyRowsInViewAreAskedForText()
{
    constexpr int kRows = 2'000'000;
    CountingModel model(kRows);
    show(&model);
    QCOMPARE(m_view->verticalScrollBar()->maximum(), kRows - page());
    (void)m_view->viewport()->grab();
    // One more than a page is allowed for the row that is cut by the lower edge.
    QVERIFY2(model.asked.size() <= page() + 1, qPrintable(QString::number(model.asked.size())));
    QVERIFY(model.asked.contains(0));

    // Forgets the rows of the first page, so that what is asked for after the jump can be checked
    // by itself.
    model.asked.clear();
    m_view->scrollTo(model.index(kRows - 1), QAbstractItemView::EnsureVisible);
    (void)m_view->viewport()->grab();
    QCOMPARE(firstShownRow(), kRows - page());
    QVERIFY(model.asked.contains(kRows - 1));
    for (const int row : std::as_const(model.asked))
        QVERIFY2(row >= kRows - page() - 1, qPrintable(QString::number(row)));
    const QRect last = m_view->visualRect(model.index(kRows - 1));
    // The last row must be in view as a whole, not cut by the lower edge.
    QVERIFY(last.top() >= 0 && last.bottom() < m_view->viewport()->height());
    QCOMPARE(m_view->indexAt(last.center()).row(), kRows - 1);
}

void TstLineListView::keys_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("firstShown"); // -1: the last page
    QTest::addRow("down from the first row") << QList<int>{Qt::Key_Down, Qt::Key_Down} << 2 << 0;
    QTest::addRow("up at the first row stays") << QList<int>{Qt::Key_Up} << 0 << 0;
    QTest::addRow("end shows the last row at the bottom") << QList<int>{Qt::Key_End} << 999 << -1;
    QTest::addRow("home after end") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0 << 0;
    // A page is known only once the view exists, so -2 stands here for numbers that keys() works
    // out.
    QTest::addRow("page down moves a page and scrolls") << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown} << -2 << -2;
}

void TstLineListView::keys()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, current);
    QFETCH(int, firstShown);
    CountingModel model(1000);
    show(&model);
    // Gives the keys a defined start: two Downs from row 0 end at row 2.
    m_view->setCurrentIndex(model.index(0));
    for (const int key : keys)
        QTest::keyClick(m_view.get(), Qt::Key(key));
    // -2: two pages down, with the current row at the bottom of the view.
    if (current == -2)
        current = 2 * page();
    // With a page of 8 rows, two pages down lead to row 16. It is the bottom row of the view, so
    // the first one shown is 16 - 8 + 1 = 9.
    if (firstShown == -1)
        firstShown = 1000 - page();
    else if (firstShown == -2)
        firstShown = current - page() + 1;
    QCOMPARE(m_view->currentIndex().row(), current);
    QCOMPARE(firstShownRow(), firstShown);
    // Moving the current row must take the selection along and leave no earlier row selected.
    QCOMPARE(m_view->selectionModel()->selectedIndexes(), QModelIndexList{model.index(current)});
}

void TstLineListView::clickSelectsTheRowUnderTheMouse()
{
    CountingModel model(1000);
    show(&model);
    m_view->scrollTo(model.index(500), QAbstractItemView::PositionAtTop);
    QCOMPARE(firstShownRow(), 500);
    const QRect row = m_view->visualRect(model.index(503));
    // Row 503 is the fourth in view, three row heights below row 500 at the top.
    QCOMPARE(row.top(), 3 * m_view->rowHeight());
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(m_view->currentIndex().row(), 503);
    QCOMPARE(m_view->selectionModel()->selectedIndexes(), QModelIndexList{model.index(503)});
}

void TstLineListView::insertedRowsCatchUpAtTheNextFrame()
{
    ScreenTicker ticker;
    LineListModel model{SpillSpace(QDir::tempPath()), ticker};
    show(&model);
    for (int n = 0; n < 5000; ++n)
        model.addBottom(line(n));
    // The model is waited for first and the view after it, as each takes up the rows in its own
    // time.
    QTRY_COMPARE(model.rowCount(), 5000);
    QTRY_COMPARE(m_view->verticalScrollBar()->maximum(), 5000 - page());

    m_view->scrollTo(model.index(100), QAbstractItemView::PositionAtTop);
    m_view->setCurrentIndex(model.index(101));
    for (int n = 0; n < 10; ++n)
        model.addTop(line(-n));
    // Once the rows are shown, the view keeps its row number and the current
    // item has moved down with its text.
    QTRY_COMPARE(m_view->currentIndex().row(), 111);
    QCOMPARE(firstShownRow(), 100);
    // Ten rows went in above, so the text that was at 101 is now at 111.
    QCOMPARE(model.item(111), line(101));
    QTRY_COMPARE(m_view->verticalScrollBar()->maximum(), 5010 - page());

    model.clear();
    QTRY_COMPARE(m_view->verticalScrollBar()->maximum(), 0);
    QVERIFY(!m_view->indexAt(QPoint(1, 1)).isValid());
}

void TstLineListView::longRowIsCutToWhatIsInView()
{
    std::string text;
    for (int n = 0; text.size() < 4000; ++n)
        text += std::to_string(n % 256) + ' ';
    ScreenTicker ticker;
    // Both models start with the same short row and differ in the second, which has some 4000
    // characters in one and the first 200 of them in the other. In the view both begin alike, so
    // the two images must match.
    LineListModel full{SpillSpace(QDir::tempPath()), ticker};
    full.addBottom("short");
    full.addBottom(text);
    LineListModel cut{SpillSpace(QDir::tempPath()), ticker};
    cut.addBottom("short");
    cut.addBottom(text.substr(0, 200));

    // Either row is wider than the view, so both get the horizontal scroll bar.
    m_view->setFocusPolicy(Qt::NoFocus);
    show(&cut);
    QVERIFY(scrollRangeSettled());
    // The viewport does not include the scroll bars, so their different ranges do not enter the
    // comparison.
    const QImage expected = m_view->viewport()->grab().toImage();
    m_view->setModel(&full);
    QVERIFY(scrollRangeSettled());
    QCOMPARE(m_view->viewport()->grab().toImage(), expected);

    QFont font = m_view->font();
    // The expected width is measured without kerning. It is the width of the whole text, although
    // only its beginning is painted.
    font.setKerning(false);
    const qreal width = QFontMetricsF(font).horizontalAdvance(QString::fromStdString(text));
    QVERIFY2(std::abs(m_view->contentWidth() - width) < 10,
             qPrintable(QString("%1 for %2").arg(m_view->contentWidth()).arg(width)));
}

void TstLineListView::followsRowsAddedAtTheEndUntilScrolledAway()
{
    ScreenTicker ticker;
    LineListModel model{SpillSpace(QDir::tempPath()), ticker};
    show(&model);
    for (int n = 0; n < 100; ++n)
        model.addBottom(line(n));
    // The view was at the end while the list was empty, and so it follows from the first rows on.
    QTRY_COMPARE(firstShownRow(), 100 - page());
    model.addBottom(line(100));
    QTRY_COMPARE(firstShownRow(), 101 - page());
    QVERIFY(m_view->viewport()->rect().contains(m_view->visualRect(model.index(100))));

    // Scrolled away, the view stays where the user left it.
    m_view->verticalScrollBar()->setValue(10);
    for (int n = 101; n < 200; ++n)
        model.addBottom(line(n));
    // Waits until the new rows have reached the view. Checked earlier, the unchanged first row
    // would prove nothing.
    QTRY_COMPARE(m_view->verticalScrollBar()->maximum(), 200 - page());
    QCOMPARE(firstShownRow(), 10);

    // Back at the end, it follows again.
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
    model.addBottom(line(200));
    QTRY_COMPARE(firstShownRow(), 201 - page());
}

void TstLineListView::followsWhenTheFirstRowsAreWiderThanTheView()
{
    // A backlog at the opening: the first rows are whole chunks, wide enough
    // to bring the horizontal scroll bar, which takes a row of the page.
    ScreenTicker ticker;
    LineListModel model{SpillSpace(QDir::tempPath()), ticker};
    show(&model);
    const std::string chunk(1024, 't');
    for (int n = 0; n < 40; ++n)
        model.addBottom(chunk);
    // The scroll bar must be there before positions are compared, as page() is smaller from then
    // on.
    QVERIFY(scrollRangeSettled());
    QTRY_COMPARE(firstShownRow(), 40 - page());
    // The row count grows to 90, 140 and 190, and the view has to be at the very end after each
    // batch.
    for (int batch = 1; batch <= 3; ++batch) {
        for (int n = 0; n < 50; ++n)
            model.addBottom(chunk);
        const int rows = 40 + 50 * batch;
        QTRY_COMPARE(m_view->verticalScrollBar()->maximum(), rows - page());
        QTRY_COMPARE(m_view->verticalScrollBar()->value(), rows - page());
    }
}

void TstLineListView::rowsAddedOnTopShowAtTheTop()
{
    ScreenTicker ticker;
    LineListModel model{SpillSpace(QDir::tempPath()), ticker};
    show(&model);
    for (int n = 0; n < 100; ++n)
        model.addTop(line(n));
    QTRY_COMPARE(m_view->verticalScrollBar()->maximum(), 100 - page());
    // An empty list is at its top and at its end at once. Rows added on top must leave the view at
    // row 0, where the newest one is, and not take it to the end.
    QCOMPARE(firstShownRow(), 0);
    QCOMPARE(model.item(0), line(99));
}

QTEST_MAIN(TstLineListView)
#include "tst_linelistview.moc"
