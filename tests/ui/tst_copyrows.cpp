/*
 * Checks how selected rows become text for the clipboard. A small table shows which rows are taken
 * and in what order; a model that makes up its lines on demand shows where a copy stops and that
 * the notice then says so.
 */
#include "ui/copyrows.h"

#include <QAbstractListModel>
#include <QItemSelection>
#include <QStandardItemModel>
#include <QTest>

using namespace orvessa;

namespace {

// A list of any length whose lines are made from the row.
class NumberedLines final : public QAbstractListModel {
public:
    NumberedLines(int rows, int width) : m_rows(rows), m_width(width) {}
    // A list has no children, so any valid parent has to report no rows.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Pads but never shortens: row 12 at width 10 gives 12xxxxxxxx. All lines are equally long
        // as long as the number fits the width.
        return QString::number(index.row()).leftJustified(m_width, QLatin1Char('x'));
    }

private:
    int m_rows;
    int m_width;
};

} // namespace

class TstCopyRows : public QObject {
    Q_OBJECT
private slots:
    void tableRows_data();
    void tableRows();
    void aCopyIsBounded_data();
    void aCopyIsBounded();
};

void TstCopyRows::tableRows_data()
{
    QTest::addColumn<bool>("skipEmpty");
    QTest::addColumn<QString>("text");
    QTest::addRow("rows not written are left out") << true << "a\tb\tc\ng\th\ti\n";
    QTest::addRow("every row kept") << false << "a\tb\tc\n\t\t\ng\th\ti\n";
}

void TstCopyRows::tableRows()
{
    QFETCH(bool, skipEmpty);
    QFETCH(QString, text);
    QStandardItemModel model(5, 3);
    const char *cells[][3] = {{"H0", "H1", "H2"}, {"a", "b", "c"}, {"", "", ""}, {"g", "h", "i"}, {"j", "k", "l"}};
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
            model.setItem(row, col, new QStandardItem(QString::fromLatin1(cells[row][col])));
    // Blocks of cells in overlapping rows, the header row among them, given out of order.
    QItemSelection selection;
    // Row 3 is selected in its last column only, yet its whole line is expected. Row 0 is selected
    // too but lies before the first row asked for, 1; row 4 is not selected at all.
    selection.select(model.index(2, 2), model.index(3, 2));
    selection.select(model.index(0, 0), model.index(1, 1));
    const CopiedRows rows = copySelectedRows(model, selection, 1, skipEmpty);
    QCOMPARE(rows.text, text);
    QVERIFY(rows.complete());
    QCOMPARE(copiedNotice(rows), QString());
}

void TstCopyRows::aCopyIsBounded_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("width");
    QTest::addColumn<qint64>("copied");
    QTest::addRow("within both bounds") << 1000 << 20 << qint64(1000);
    QTest::addRow("more lines than a copy takes") << 3'000'000 << 10 << kCopyRowLimit;
    // A line of 999 characters and its line break make 1000, so the character limit divided by
    // 1000 is the number of whole lines that fit.
    QTest::addRow("more characters than a copy takes") << 20'000 << 999 << kCopyCharLimit / 1000;
}

void TstCopyRows::aCopyIsBounded()
{
    QFETCH(int, rows);
    QFETCH(int, width);
    QFETCH(qint64, copied);
    NumberedLines model(rows, width);
    const QItemSelection all(model.index(0), model.index(rows - 1));
    const CopiedRows copy = copySelectedRows(model, all, 0, false);
    QCOMPARE(copy.copied, copied);
    QCOMPARE(copy.selected, qint64(rows));
    // Counting line breaks shows that the copy ends after a whole line, not in the middle of one.
    QCOMPARE(copy.text.count(QLatin1Char('\n')), copied);
    QVERIFY(copy.text.size() <= kCopyCharLimit);
    QVERIFY(copy.text.startsWith(model.data(model.index(0), Qt::DisplayRole).toString() + '\n'));
    if (copied < rows)
        QVERIFY2(copiedNotice(copy).contains("a copy takes at most"), qPrintable(copiedNotice(copy)));
}

QTEST_MAIN(TstCopyRows)
#include "tst_copyrows.moc"
