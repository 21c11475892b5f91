/*
 * Checks a list model that keeps an added item at once but tells its views about it later, at a
 * tick of the event loop or when announceRows() is called. count() and item() see an item straight
 * away, while rowCount() and data() see only rows already announced, and the tests set the two
 * sides against each other. Signal spies watch that views hear of changes as insertions or one
 * reset.
 */
#include "receive/linelistmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace orvessa;

class TstLineListModel : public QObject {
    Q_OBJECT
private slots:
    void insertsAtBothEnds();
    void keepsBytesExactly();
    void clearResets();
};

// Items are held at once and shown at the next tick, in one insertion at
// each end however many came.
void TstLineListModel::insertsAtBothEnds()
{
    LineListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &LineListModel::rowsInserted);
    QSignalSpy resets(&model, &LineListModel::modelReset);
    model.addBottom("b");
    model.addTop("a");
    model.addBottom("c");
    model.addTop("0");
    QCOMPARE(model.count(), size_t(4));
    QCOMPARE(model.item(0), std::string_view("0"));
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(inserted.count(), 0);

    // No call here announces the rows: QTRY_COMPARE runs the event loop and so lets the tick come.
    QTRY_COMPARE(model.rowCount(), 4);
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0); // the top two
    QCOMPARE(inserted.at(0).at(2).toInt(), 1);
    QCOMPARE(inserted.at(1).at(1).toInt(), 2); // then the bottom two
    QCOMPARE(inserted.at(1).at(2).toInt(), 3);
    const QStringList shown = {"0", "a", "b", "c"};
    for (int row = 0; row < 4; ++row)
        QCOMPARE(model.data(model.index(row)).toString(), shown[row]);

    // Added at the top but not yet shown, an item does not move the rows shown.
    model.addTop("-1");
    QCOMPARE(model.data(model.index(0)).toString(), QString("0"));
    model.announceRows();
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.data(model.index(0)).toString(), QString("-1"));
    QCOMPARE(resets.count(), 0);
}

void TstLineListModel::keepsBytesExactly()
{
    LineListModel model;
    // The length is given because the first byte is a NUL, at which a plain C string would already
    // end.
    const std::string bytes("\x00\xe9\xff\n\"", 5);
    model.addBottom(bytes);
    model.addBottom("");
    model.announceRows();
    QCOMPARE(model.count(), size_t(2));
    QCOMPARE(std::string(model.item(0)), bytes);
    QCOMPARE(model.data(model.index(0)).toString(), QString::fromLatin1(bytes.data(), qsizetype(bytes.size())));
    QCOMPARE(model.item(1), std::string_view());
    // Index 2 is one past the end and reads as empty, not as an error.
    QCOMPARE(model.item(2), std::string_view());
}

void TstLineListModel::clearResets()
{
    LineListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.addBottom("a");
    model.addBottom("b");
    model.announceRows();
    // Held but not announced when clear() comes: it must go too, or the announceRows() below would
    // insert it.
    model.addTop("not shown yet");
    QSignalSpy resets(&model, &LineListModel::modelReset);
    QSignalSpy inserted(&model, &LineListModel::rowsInserted);
    model.clear();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.count(), size_t(0));
    model.announceRows();
    QCOMPARE(inserted.count(), 0);
}

QTEST_GUILESS_MAIN(TstLineListModel)
#include "tst_linelistmodel.moc"
