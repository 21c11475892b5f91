/*
 * Checks that a text written to the grid model can be read back at once, while the signals about
 * it are gathered and sent together later. The tests write through setTextMatrix, setRowTexts,
 * clear and setTopRow, then call flushChanges or let the event loop run, and compare what their
 * spies caught with the rows written. Row 0 doubles as the horizontal header, so the row numbers
 * in the expected spans are the table's own, without an offset. Each test builds its own ticker
 * and model, the ticker first, so that it is destroyed after the model built on it.
 */
#include "grid/gridmodel.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <thread>

using namespace orvessa;

namespace {

// The row spans of the dataChanged signals a spy caught.
QList<QPair<int, int>> rowSpans(const QSignalSpy &spy)
{
    // Takes the rows of each signal's top left and bottom right index, in the order the signals
    // came. The columns are dropped, so a test that cares about them reads the spy itself.
    QList<QPair<int, int>> spans;
    for (const QList<QVariant> &args : spy)
        spans << qMakePair(args.at(0).toModelIndex().row(), args.at(1).toModelIndex().row());
    return spans;
}

} // namespace

class TstGridModel : public QObject {
    Q_OBJECT
private slots:
    void passesModelTester();
    void texts_data();
    void texts();
    void aRowAtOnceAsCellByCell_data();
    void aRowAtOnceAsCellByCell();
    void announcesTheWrittenRowsOncePerFrame();
    void frameTimerAnnouncesWithoutBeingAsked();
    void worksWithoutAnEventLoop();
    void headerRowIsTheHorizontalHeader();
    void clearIsNoReset();
    void topRowAndWidths();
    void outOfRangeIsIgnored();
};

void TstGridModel::passesModelTester()
{
    ScreenTicker ticker;
    GridModel model{ticker};
    // From here on the tester listens to the model and turns a broken rule of Qt's item model
    // interface into a test failure, which is why the calls below have no checks of their own.
    // Declared after the model, it is destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int col = 0; col < kGridCols; ++col) {
        model.setColAlignment(col, GridControl::kAlignCenterCenter);
        model.setTextMatrix(0, col, "head");
    }
    model.setRedraw(false);
    model.setTextMatrix(1, 0, "0");
    model.setTextMatrix(1, 13, "12.345678");
    model.setRedraw(true);
    model.setTextMatrix(kGridRows - 1, 2, "a text longer than a cell's own bytes");
    model.clear();
    model.setTopRow(5);
    model.flushChanges();
}

void TstGridModel::texts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("fifteen bytes fit the cell") << QByteArray("123456789012345");
    QTest::addRow("sixteen bytes are kept aside") << QByteArray("Timestamps (sec)");
    // The length is given because the second byte is zero: without it the text would end after one
    // byte instead of four.
    QTest::addRow("bytes above 127 and zero") << QByteArray("\xe9\x00\xff\x80", 4);
    QTest::addRow("long text with every byte value") << [] {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        return all;
    }();
}

void TstGridModel::texts()
{
    QFETCH(QByteArray, text);
    ScreenTicker ticker;
    GridModel model{ticker};
    const std::string_view bytes(text.constData(), size_t(text.size()));
    // A text of 23 bytes goes in first, so that each case, the empty one too, must also get rid of
    // a text too long for the cell itself. The neighbours to the right and below are read at the
    // end to see that nothing spilled into them.
    model.setTextMatrix(7, 3, "something else entirely");
    model.setTextMatrix(7, 3, bytes);
    QCOMPARE(model.textMatrix(7, 3), std::string(bytes));
    QCOMPARE(model.data(model.index(7, 3)).toString(), QString::fromLatin1(text));
    QCOMPARE(model.textMatrix(7, 4), std::string());
    QCOMPARE(model.textMatrix(8, 3), std::string());
}

void TstGridModel::aRowAtOnceAsCellByCell_data()
{
    // Cells as "column:text", written cell by cell before the row; "clear"
    // among them clears the table there.
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("cells");
    const QStringList frame = {"0:41", "1:0", "2:7FF", "3:0", "4:2", "5:A", "6:FF", "13:12.345678"};
    QTest::addRow("a frame's row in an empty table") << 5 << QStringList{} << frame;
    // The new row names no column 7, so writing cell by cell leaves the older "3" standing there,
    // and the write of a whole row has to leave it too.
    QTest::addRow("a frame's row over an older one") << 5 << QStringList{"0:40", "2:7FF", "7:3", "13:1.0"} << frame;
    QTest::addRow("the same texts again change nothing") << 5 << frame << frame;
    // Column 13 goes from "2.000000" to "9" and back within one row write, so the row ends as it
    // began. Whether that counts as a change is not laid down here, only that both ways of writing
    // agree on it.
    QTest::addRow("a ninth byte, then the stamp in its column")
        << 9 << QStringList{"13:2.000000"} << QStringList{"12:8", "13:9", "13:2.000000"};
    QTest::addRow("only empty texts") << 3 << QStringList{"4:x"} << QStringList{"4:", "6:"};
    QTest::addRow("only empty texts in an empty row") << 3 << QStringList{} << QStringList{"4:", "6:"};
    QTest::addRow("a frame's row in a row cleared before")
        << 5 << QStringList{"0:a text longer than a cell", "1:0", "2:7FF", "7:3", "13:1.0", "clear"} << frame;
    QTest::addRow("a long text and a second write in a row cleared before")
        << 6 << QStringList{"3:a text longer than a cell", "5:x", "clear"}
        << QStringList{"3:9", "4:", "5:another text longer than a cell", "5:y", "12:8", "12:"};
    QTest::addRow("long texts in and out")
        << 7 << QStringList{"1:a text longer than a cell"} << QStringList{"1:short", "2:another text longer than a cell"};
    QTest::addRow("columns outside the table") << 2 << QStringList{} << QStringList{"-1:x", "3:y", "14:z"};
    QTest::addRow("the header row") << 0 << QStringList{"2:ID(hex)"} << QStringList{"2:ID(Dec)"};
    QTest::addRow("a row outside the table") << kGridRows << QStringList{} << frame;
}

// setRowTexts of the model against the interface's own, cell by cell: the
// same texts, the same announcements, and the same rows cleared later.
void TstGridModel::aRowAtOnceAsCellByCell()
{
    QFETCH(int, row);
    QFETCH(QStringList, before);
    QFETCH(QStringList, cells);
    std::vector<std::string> beforeTexts, cellTexts;
    const auto parse = [](const QStringList &list, std::vector<std::string> &texts) {
        std::vector<CellText> parsed;
        // Reserving up front means push_back never moves the strings, so whatever refers to an
        // earlier one stays valid while the list grows. For the same reason the caller owns the
        // vector and keeps it alive as long as the parsed cells are used.
        texts.reserve(size_t(list.size()));
        for (const QString &cell : list) {
            texts.push_back(cell.section(':', 1).toStdString());
            // An entry "clear" has no colon and parses to column 0 with an empty text. That cell
            // is never written, but it keeps the parsed cells at the same indexes as the entries
            // they came from.
            parsed.push_back({cell.section(':', 0, 0).toInt(), texts.back()});
        }
        return parsed;
    };
    const std::vector<CellText> beforeCells = parse(before, beforeTexts);
    RowTexts rowTexts;
    for (const CellText &cell : parse(cells, cellTexts))
        rowTexts.add(cell.col, cell.text);

    QList<QList<int>> announced[2];
    QStringList shown[2];
    // The first round calls the model's own setRowTexts, the second names GridControl's and so
    // bypasses the model's. Each round has a fresh model, and the second serves as the yardstick
    // for the first.
    for (int way = 0; way < 2; ++way) {
        ScreenTicker ticker;
        GridModel model{ticker};
        QObject::connect(&model, &GridModel::dataChanged, &model, [&](const QModelIndex &a, const QModelIndex &b) {
            announced[way] << QList<int>{a.row(), a.column(), b.row(), b.column()};
        });
        QObject::connect(&model, &GridModel::headerDataChanged, &model, [&](Qt::Orientation, int first, int last) {
            announced[way] << QList<int>{-1, first, -1, last};
        });
        for (qsizetype i = 0; i < before.size(); ++i) {
            if (before[i] == "clear")
                model.clear();
            else
                model.setTextMatrix(row, beforeCells[size_t(i)].col, beforeCells[size_t(i)].text);
        }
        // The texts written beforehand are announced first, so that they cannot merge with the row
        // write. The empty list then marks the border: signals that came in a different phase make
        // the two records differ even when the signals themselves are equal.
        model.flushChanges();
        announced[way] << QList<int>{};
        if (way == 0)
            model.setRowTexts(row, rowTexts);
        else
            model.GridControl::setRowTexts(row, rowTexts);
        model.flushChanges();
        for (int col = 0; col < kGridCols; ++col)
            shown[way] << QString::fromStdString(model.textMatrix(row, col));
        // Clearing afterwards shows which rows the model remembers as written. A row write that
        // stored its texts but forgot to mark the row would pass the comparison of texts and be
        // caught here.
        announced[way] << QList<int>{};
        model.clear();
        model.flushChanges();
    }
    QCOMPARE(shown[0], shown[1]);
    QCOMPARE(announced[0], announced[1]);
}

void TstGridModel::announcesTheWrittenRowsOncePerFrame()
{
    ScreenTicker ticker;
    GridModel model{ticker};
    QSignalSpy spy(&model, &GridModel::dataChanged);
    // Rows 3, 4, 3 and 7 are written: the neighbours 3 and 4 join into one span, 7 stands alone,
    // and the second write to row 3 adds no signal. The first span reaches from column 0 to column
    // 5, the outermost columns written in its two rows.
    model.setTextMatrix(3, 0, "a");
    model.setTextMatrix(4, 5, "b");
    model.setTextMatrix(3, 1, "c");
    model.setTextMatrix(7, 2, "d");
    QCOMPARE(model.textMatrix(4, 5), "b");
    QCOMPARE(spy.count(), 0);
    model.flushChanges();
    QCOMPARE(rowSpans(spy), (QList<QPair<int, int>>{{3, 4}, {7, 7}}));
    QCOMPARE(spy.at(0).at(0).toModelIndex().column(), 0);
    QCOMPARE(spy.at(0).at(1).toModelIndex().column(), 5);

    spy.clear();
    model.setRedraw(false);
    model.setTextMatrix(9, 1, "e");
    model.flushChanges();
    QCOMPARE(spy.count(), 0);
    // Writing the same text again changes nothing, as the last part of this test shows, so the
    // span for row 9 must come from the write held back while redraw was off. Turning redraw on
    // may not lose it.
    model.setRedraw(true);
    model.setTextMatrix(9, 1, "e");
    model.flushChanges();
    QCOMPARE(rowSpans(spy), (QList<QPair<int, int>>{{9, 9}}));

    spy.clear();
    model.setTextMatrix(9, 1, "e");
    model.flushChanges();
    QCOMPARE(spy.count(), 0);
}

void TstGridModel::frameTimerAnnouncesWithoutBeingAsked()
{
    ScreenTicker ticker;
    GridModel model{ticker};
    QSignalSpy changes(&model, &GridModel::dataChanged);
    QSignalSpy tops(&model, &GridModel::topRowChanged);
    // The loop never returns to the event loop, so no timer can fire between the writes. The top
    // row reads 100 at once, yet its signal comes a single time with the last value, and by then
    // the hundred rows are announced as one span.
    for (int row = 1; row <= 100; ++row) {
        model.setTextMatrix(row, 0, "x");
        model.setTopRow(row);
    }
    QCOMPARE(model.topRow(), 100);
    QTRY_COMPARE(tops.count(), 1);
    QCOMPARE(tops.at(0).at(0).toInt(), 100);
    QCOMPARE(rowSpans(changes), (QList<QPair<int, int>>{{1, 100}}));
}

// A batch tool or a fuzzer has no event loop; the model must not try to start its timer there.
void TstGridModel::worksWithoutAnEventLoop()
{
    // Qt only warns when a timer is started in a thread that cannot run one, so any warning is
    // made to fail the test.
    QTest::failOnWarning(QRegularExpression(".*"));
    int announced = 0;
    // A plain std::thread has no Qt event dispatcher. The counter needs no lock because it is read
    // only after join.
    std::thread([&announced] {
        ScreenTicker ticker;
        GridModel model{ticker};
        QObject::connect(&model, &GridModel::dataChanged, &model, [&announced] { ++announced; });
        for (int row = 1; row <= 10; ++row)
            model.setTextMatrix(row, 0, "x");
        model.setTopRow(3);
        model.flushChanges();
    }).join();
    QCOMPARE(announced, 1);
}

void TstGridModel::headerRowIsTheHorizontalHeader()
{
    ScreenTicker ticker;
    GridModel model{ticker};
    QSignalSpy spy(&model, &GridModel::headerDataChanged);
    model.setTextMatrix(0, 2, "ID(Dec)");
    model.flushChanges();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<Qt::Orientation>(), Qt::Horizontal);
    QCOMPARE(spy.at(0).at(1).toInt(), 2);
    QCOMPARE(spy.at(0).at(2).toInt(), 2);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("ID(Dec)"));

    // A column without an alignment gives no value for the role, which leaves the choice to the
    // view. Once set, the alignment holds for the column's cells and for its header alike.
    QVERIFY(!model.data(model.index(5, 2), Qt::TextAlignmentRole).isValid());
    model.setColAlignment(2, GridControl::kAlignCenterCenter);
    QCOMPARE(model.data(model.index(5, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

void TstGridModel::clearIsNoReset()
{
    ScreenTicker ticker;
    GridModel model{ticker};
    model.setColAlignment(1, GridControl::kAlignCenterCenter);
    model.setColWidth(1, 540);
    // Rows are written in the order 10, 0, 2, 1, 2, and the spans still come sorted and joined as
    // 0 to 2 and 10. The spies are attached after the flush, so they see only what clear
    // announces.
    model.setTextMatrix(10, 4, "8");
    model.setTextMatrix(0, 0, "No");
    model.setTextMatrix(2, 13, "a stamp longer than a cell");
    model.setTextMatrix(1, 0, "0");
    model.setTextMatrix(2, 12, "");
    model.flushChanges();
    QSignalSpy resets(&model, &GridModel::modelReset);
    QSignalSpy changes(&model, &GridModel::dataChanged);
    model.clear();
    model.flushChanges();
    QCOMPARE(resets.count(), 0);
    QCOMPARE(rowSpans(changes), (QList<QPair<int, int>>{{0, 2}, {10, 10}}));
    QCOMPARE(model.textMatrix(0, 0), std::string());
    QCOMPARE(model.textMatrix(2, 13), std::string());
    QCOMPARE(model.textMatrix(10, 4), std::string());
    QCOMPARE(model.colAlignment(1), GridControl::kAlignCenterCenter);
    QCOMPARE(model.colWidth(1), 540);

    // Only what was written since is cleared and announced again.
    model.setTextMatrix(5, 0, "4");
    model.flushChanges();
    changes.clear();
    model.clear();
    // Setting an alignment must not add rows to the pending span: only row 5, written since the
    // last clear, is expected.
    model.setColAlignment(3, GridControl::kAlignCenterCenter);
    model.flushChanges();
    QCOMPARE(rowSpans(changes), (QList<QPair<int, int>>{{5, 5}}));
    QCOMPARE(model.textMatrix(5, 0), std::string());
}

void TstGridModel::topRowAndWidths()
{
    ScreenTicker ticker;
    GridModel model{ticker};
    QCOMPARE(model.topRow(), 1);
    QCOMPARE(model.colWidth(13), GridModel::kDefaultColWidth);
    QSignalSpy tops(&model, &GridModel::topRowChanged);
    QSignalSpy widths(&model, &GridModel::colWidthChanged);
    model.setTopRow(20);
    model.setTopRow(88);
    QCOMPARE(model.topRow(), 88);
    model.flushChanges();
    // Unlike a text, a top row set to the value it already has is signalled again, so two signals
    // are expected: 20 and 88 merge into the first, the repeated 88 gives the second. The extra
    // flush has nothing left to send. Widths are not gathered at all and are signalled without a
    // flush.
    model.setTopRow(88); // a view the user scrolled away comes back
    model.flushChanges();
    model.flushChanges();
    model.setColWidth(13, 1260);
    QCOMPARE(tops.count(), 2);
    QCOMPARE(tops.at(0).at(0).toInt(), 88);
    QCOMPARE(tops.at(1).at(0).toInt(), 88);
    QCOMPARE(widths.count(), 1);
    QCOMPARE(widths.at(0), (QList<QVariant>{13, 1260}));
    QCOMPARE(model.colWidth(13), 1260);
}

void TstGridModel::outOfRangeIsIgnored()
{
    ScreenTicker ticker;
    GridModel model{ticker};
    QSignalSpy changes(&model, &GridModel::dataChanged);
    QSignalSpy tops(&model, &GridModel::topRowChanged);
    model.setTextMatrix(kGridRows, 0, "x");
    model.setTextMatrix(0, kGridCols, "x");
    model.setTextMatrix(-1, -1, "x");
    // Row 0 is the header and cannot be the top row, so 1 is the lowest value accepted and
    // kGridRows is already one too many.
    model.setTopRow(0);
    model.setTopRow(kGridRows);
    model.setColWidth(3, -5);
    model.setColWidth(kGridCols, 100);
    model.flushChanges();
    QCOMPARE(changes.count(), 0);
    QCOMPARE(tops.count(), 0);
    QCOMPARE(model.topRow(), 1);
    QCOMPARE(model.colWidth(3), GridModel::kDefaultColWidth);
    QCOMPARE(model.textMatrix(kGridRows, 0), std::string());
}

// The tests need an event loop for the frame timer but no window, so an application object without
// a GUI is enough.
QTEST_GUILESS_MAIN(TstGridModel)
#include "tst_gridmodel.moc"
