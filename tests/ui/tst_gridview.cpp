#include "ui/gridview.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace orvessa;

namespace {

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
        if (rows == 0)
            return;
        for (int col = 0; col < kCols; ++col) {
            const QString text = QStringLiteral("H%1").arg(col);
            setItem(0, col, new QStandardItem(text));
            setHeaderData(col, Qt::Horizontal, text);
        }
        for (int row = 1; row < rows; ++row)
            setItem(row, 0, new QStandardItem(QString::number(row)));
    }
};

class ExposedDelegate final : public CentredCellDelegate {
public:
    using CentredCellDelegate::initStyleOption;
};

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

private:
    int firstShownRow() const { return m_view->rowAt(0); }
    bool rowFullyShown(int row) const
    {
        return m_view->viewport()->rect().contains(m_view->visualRect(m_model->index(row, 0)));
    }

    std::unique_ptr<HeaderRowModel> m_model;
    std::unique_ptr<QTableView> m_view;
};

void TstGridView::init()
{
    m_model = std::make_unique<HeaderRowModel>();
    m_view = std::make_unique<QTableView>();
    setUpGridView(*m_view, 96.0);
    attachGridModel(*m_view, m_model.get());
    m_view->resize(495, 259);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TstGridView::cleanup()
{
    m_view.reset();
    m_model.reset();
}

void TstGridView::headerRowShownAsHeader()
{
    QVERIFY(m_view->horizontalHeader()->isVisible());
    QVERIFY(!m_view->verticalHeader()->isVisible());
    QVERIFY(m_view->verticalScrollBar()->isVisible());
    QCOMPARE(firstShownRow(), 1);
    QCOMPARE(m_view->horizontalHeader()->height(), 16);
    QCOMPARE(m_view->rowHeight(1), 16);
    QCOMPARE(m_view->rowHeight(kRows - 1), 16);
    QCOMPARE(m_view->verticalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
}

void TstGridView::headerRowHiddenAfterReset_data()
{
    QTest::addColumn<int>("rowsBefore");
    QTest::addRow("reset keeping the size") << kRows;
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
    scrollGridToTopRow(*m_view, 200);
    scrollGridToTopRow(*m_view, topRow);
    if (firstShown < 0) {
        QVERIFY(rowFullyShown(kRows - 1));
        QVERIFY(!rowFullyShown(kRows - 30));
        QCOMPARE(m_view->verticalScrollBar()->value(), m_view->verticalScrollBar()->maximum());
    } else {
        QCOMPARE(firstShownRow(), firstShown);
    }
}

QTEST_MAIN(TstGridView)
#include "tst_gridview.moc"
