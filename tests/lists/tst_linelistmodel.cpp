/*
 * Drives a list model that gives two views of its contents: count() and item() see an item as soon
 * as it is added, while rowCount() and data() see it once its rows are announced. Announcing
 * happens at the ticker's tick, for which a test has to run the event loop, or at once through
 * announceRows(). The tests compare both views and the insert and reset signals between them. The
 * last one fills a space shared by two models and follows the stop until the model's own clear().
 */
#include "lists/linelistmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvessa;

class TstLineListModel : public QObject {
    Q_OBJECT
private slots:
    void insertsAtBothEnds();
    void topItemsIntoAnEmptyList();
    void keepsBytesExactly();
    void clearResets();
    void fullSpaceStopsAndClearResumes_data();
    void fullSpaceStopsAndClearResumes();
};

// Items are held at once and shown at the next tick, in one insertion at
// each end however many came.
void TstLineListModel::insertsAtBothEnds()
{
    // The ticker is declared before the model that is given it, so it is destroyed after the
    // model.
    ScreenTicker ticker;
    LineListModel model{SpillSpace(QDir::tempPath()), ticker};
    // The tester checks the model's consistency as its signals arrive and reports a breach as a
    // test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.addBottom("x");
    // One row is shown before the spies are set up, so the counts below leave it out and later
    // items have a row to go around.
    QTRY_COMPARE(model.rowCount(), 1);
    QSignalSpy inserted(&model, &LineListModel::rowsInserted);
    QSignalSpy resets(&model, &LineListModel::modelReset);
    model.addBottom("b");
    model.addTop("a");
    model.addBottom("c");
    model.addTop("0");
    // Nothing has run the event loop since the last four items came, so they are held but not
    // shown: item 0 is "0" while row 0 is still "x". A wait added above would break these checks.
    QCOMPARE(model.count(), size_t(5));
    QCOMPARE(model.item(0), std::string_view("0"));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0)).toString(), QString("x"));
    QCOMPARE(inserted.count(), 0);

    QTRY_COMPARE(model.rowCount(), 5);
    // Arguments 1 and 2 of rowsInserted are the first and last new row. With two rows put above
    // it, "x" moves to row 2, so the bottom pair lands on 3 and 4.
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0); // the top two
    QCOMPARE(inserted.at(0).at(2).toInt(), 1);
    QCOMPARE(inserted.at(1).at(1).toInt(), 3); // then the bottom two
    QCOMPARE(inserted.at(1).at(2).toInt(), 4);
    const QStringList shown = {"0", "a", "x", "b", "c"};
    for (int row = 0; row < 5; ++row)
        QCOMPARE(model.data(model.index(row)).toString(), shown[row]);
    QCOMPARE(resets.count(), 0);
}

// Rows inserted into an empty list end where the list ends; items added at
// the top come in two insertions there, so no view takes them for rows
// added at the end.
void TstLineListModel::topItemsIntoAnEmptyList()
{
    ScreenTicker ticker;
    LineListModel model{SpillSpace(QDir::tempPath()), ticker};
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &LineListModel::rowsInserted);
    // Each item goes above the one before, so the list reads a, b, c.
    for (const char *item : {"c", "b", "a"})
        model.addTop(item);
    model.announceRows();
    QCOMPARE(inserted.count(), 2);
    // A single insertion would run from 0 to 2 and reach the list's end. Instead one row goes in
    // as 0 to 0, then the other two as 0 to 1 above it.
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 0);
    QCOMPARE(inserted.at(1).at(1).toInt(), 0);
    QCOMPARE(inserted.at(1).at(2).toInt(), 1);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model.data(model.index(row)).toString(), QString(QChar('a' + row)));
}

void TstLineListModel::keepsBytesExactly()
{
    ScreenTicker ticker;
    LineListModel model{SpillSpace(QDir::tempPath()), ticker};
    // The length is given because the first byte is zero and would end a plain C string.
    const std::string bytes("\x00\xe9\xff\n\"", 5);
    model.addBottom(bytes);
    model.addBottom("");
    model.announceRows();
    QCOMPARE(model.count(), size_t(2));
    QCOMPARE(std::string(model.item(0)), bytes);
    // Rows show one character per byte, as Latin-1, so E9 becomes U+00E9 with no decoding as
    // UTF-8.
    QCOMPARE(model.data(model.index(0)).toString(), QString::fromLatin1(bytes.data(), qsizetype(bytes.size())));
    // An empty item and an index past the end both give an empty view; count() is what tells them
    // apart.
    QCOMPARE(model.item(1), std::string_view());
    QCOMPARE(model.item(2), std::string_view());
}

void TstLineListModel::clearResets()
{
    ScreenTicker ticker;
    LineListModel model{SpillSpace(QDir::tempPath()), ticker};
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.addBottom("a");
    model.addBottom("b");
    model.announceRows();
    // Still unannounced when clear() comes: the model must forget it, or the announceRows() below
    // would insert a row for it.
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

void TstLineListModel::fullSpaceStopsAndClearResumes_data()
{
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<QString>("roomBack"); // how room comes back before the list is cleared
    QTest::addRow("added at the bottom, the other list of the space cleared") << false << "other cleared";
    QTest::addRow("added at the top, the other list of the space cleared") << true << "other cleared";
    // Here free space, not the quota, is what refuses the blocks.
    QTest::addRow("added at the bottom, the disk finds room") << false << "disk";
    QTest::addRow("added at the bottom, nothing") << false << "";
}

// Two lists share a space with room for a few blocks: the one that finds
// it full keeps every item it took and says so once. Room that comes back
// by other means does not make it take items again, which would leave a
// hole in it; only its own clear does.
void TstLineListModel::fullSpaceStopsAndClearResumes()
{
    QFETCH(bool, onTop);
    QFETCH(QString, roomBack);
    QTemporaryDir dir;
    // The lambda below reads this by reference, so the test can change the free space while the
    // lists are in use. It starts at 1 MiB, well over the quota, so the quota is what refuses
    // first.
    uint64_t diskFree = 1 << 20;
    const SpillSpace space(dir.path(), SpillLimits{.quotaBytes = 4096, .blockBytes = 512, .freeBytes = [&](const QString &) {
                                                        return std::optional<uint64_t>(diskFree);
                                                    }});
    ScreenTicker ticker;
    LineListModel other{space, ticker};
    LineListModel model{space, ticker};
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    std::vector<std::string> stops;
    int resumes = 0;
    model.onStoppedGrowing = [&](const std::string &why) { stops.push_back(why); };
    model.onGrewAgain = [&] { ++resumes; };
    const auto add = [&](LineListModel &list, const std::string &item) {
        if (onTop)
            list.addTop(item);
        else
            list.addBottom(item);
    };
    for (int i = 0; i < 40; ++i)
        other.addBottom(std::string(40, 'o'));
    if (roomBack == "disk")
        diskFree = 0;

    for (int i = 0; i < 400; ++i)
        add(model, "line " + std::to_string(i));

    // Items go on arriving after the first refusal, yet the reason is given once.
    QCOMPARE(stops.size(), size_t(1));
    QVERIFY2(QString::fromStdString(stops[0]).contains(QDir::toNativeSeparators(dir.path())), stops[0].c_str());
    QVERIFY(model.isStopped());
    const int held = int(model.count());
    QVERIFY2(held > 0 && held < 400, qPrintable(QString::number(held)));
    const auto holdsTheFirst = [&](int n) {
        if (int(model.count()) != n)
            return false;
        for (int i = 0; i < n; ++i)
            if (model.item(size_t(onTop ? n - 1 - i : i)) != "line " + std::to_string(i))
                return false;
        return true;
    };
    QVERIFY(holdsTheFirst(held));

    if (roomBack == "other cleared")
        other.clear();
    // In the disk row this ends the shortage; in the others it changes nothing, as the value is
    // already 1 MiB.
    diskFree = 1 << 20;
    for (int i = 0; i < 5000; ++i)
        add(model, "later " + std::to_string(i));
    QVERIFY(model.isStopped());
    QCOMPARE(resumes, 0);
    QVERIFY(holdsTheFirst(held));

    // Clearing gives back the model's own blocks, so it can grow again even in the row where no
    // other room appeared. onGrewAgain is called before clear() returns, as no event loop runs
    // before the check.
    model.clear();
    QCOMPARE(resumes, 1);
    QVERIFY(!model.isStopped());
    add(model, "after");
    QCOMPARE(model.count(), size_t(1));
    QCOMPARE(model.item(0), "after");
    QCOMPARE(stops.size(), size_t(1));
}

QTEST_GUILESS_MAIN(TstLineListModel)
#include "tst_linelistmodel.moc"
