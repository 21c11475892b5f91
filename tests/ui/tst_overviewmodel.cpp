/*
 * Checks the table model that shows bus statistics by identifier, and the text that sums up the
 * totals. Frames go as text lines into a BusStats, each with the time it came; refresh() then
 * brings the model up to the time it is given, and the cells are read back through data() as a
 * view would read them. Both times are made up by the test, so a fade, a silence or the pause
 * between sorts is tried without waiting for it.
 */
#include "receive/filterrules.h"
#include "ui/overviewmodel.h"
#include "ui/overviewtotals.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using namespace orvessa;

namespace {

// Times are counted in nanoseconds, and this is one millisecond of them. Being 64 bits wide it
// also widens the products: 2200 * kMs is 2'200'000'000, too much for a 32-bit int.
constexpr int64_t kMs = 1'000'000;

} // namespace

class TstOverviewModel : public QObject {
    Q_OBJECT
private slots:
    void passesModelTester();
    void texts_data();
    void texts();
    void changedByteFades_data();
    void changedByteFades();
    void silentRowIsGreyed();
    void rowsKeepTheirPlaces();
    void sortOnClickAndAtMostOnceASecond();
    void filterShowsOnlyItsIdentifiers();
    void otherIdentifiersComeLast();
    void idToolTipFollowsTheMainWindowsFilter_data();
    void idToolTipFollowsTheMainWindowsFilter();
    void totals_data();
    void totals();
};

void TstOverviewModel::passesModelTester()
{
    // Room for 50 identifiers, while the rounds send 120: i * 7 + round never repeats, as round
    // stays below 7. The 51st comes in the second round, so the row for the other identifiers
    // appears under the checker's eyes too.
    BusStats stats(50);
    OverviewModel model(stats);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 30; ++i) {
            char line[16];
            // With i = 5 in round 2 the identifier is 37, so the line reads t025105: standard
            // frame 025, one data byte, 05.
            std::snprintf(line, sizeof line, "t%03X1%02X", unsigned(i * 7 + round), unsigned(i));
            stats.lineReceived(line, (round * 100 + i) * kMs);
        }
        model.refresh((round * 100 + 50) * kMs);
    }
    model.sort(OverviewModel::Count, Qt::DescendingOrder);
    model.refresh(2000 * kMs);
    model.setFilter(IdFilter::read("0-40").value());
    model.refresh(2100 * kMs);
    stats.restart();
    model.refresh(2200 * kMs);
    QCOMPARE(model.rowCount(), 0);
}

// Two frames 10 ms apart are to show a rate of 2, not the 100 that the period alone would suggest.
void TstOverviewModel::texts_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("cells");
    // Frames 10 ms apart.
    QTest::addRow("standard data") << QStringList{"t1A03112233", "t1A03112234"}
                                   << QStringList{"Rx", "1A0", "std", "3", "2", "2", "10.000", "10.000", "10.000",
                                                  "0.000", "11", "22", "34", "", "", "", "", "", "0", "EngineData"};
    // A single frame has no distance to another, so the four period cells stay empty. The byte
    // cells do too, although the DLC is 8: a remote frame carries a length but no data.
    QTest::addRow("extended remote") << QStringList{"E18FEF1008"}
                                     << QStringList{"Rx", "18FEF100", "ext RTR", "8", "1", "1", "", "", "", "", "",
                                                    "", "", "", "", "", "", "", "0", "Other"};
    // Classic CAN allows length codes above 8, and they still mean eight bytes; the DLC cell shows
    // the code as it came.
    QTest::addRow("dlc 9 shows 8 bytes") << QStringList{"t7FF90102030405060708"}
                                         << QStringList{"Rx", "7FF", "std", "9", "1", "1", "", "", "", "", "01",
                                                        "02", "03", "04", "05", "06", "07", "08", "0", ""};
    QTest::addRow("standard remote") << QStringList{"T0010"}
                                     << QStringList{"Rx", "001", "std RTR", "0", "1", "1", "", "", "", "", "", "", "",
                                                    "", "", "", "", "", "0", ""};
}

void TstOverviewModel::texts()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, cells);
    BusStats stats;
    OverviewModel model(stats);
    // A known identifier shows its message's name; only a standard 1A0 is known.
    DbcDatabase database;
    // A DBC file marks an extended identifier with bit 31: 2566844672 is 98FEF100 in hex, so
    // message Other belongs to extended 18FEF100. 416 is 1A0.
    database.addBytes("BO_ 416 EngineData: 8 ECU\n SG_ Speed : 0|8@1+ (1,0) [0|0] \"\" X\n"
                      "BO_ 2566844672 Other: 8 ECU\n", "test.dbc");
    model.setDatabase(&database);
    int64_t t = 0;
    for (const QString &line : lines)
        stats.lineReceived(line.toStdString(), t += 10 * kMs);
    model.refresh(t);
    QCOMPARE(model.rowCount(), 1);
    QStringList shown;
    for (int c = 0; c < model.columnCount(); ++c)
        shown << model.data(model.index(0, c), Qt::DisplayRole).toString();
    QCOMPARE(shown, cells);
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(headers, (QStringList{"Dir", "ID", "Kind", "DLC", "Count", "Rate/s", "Period ms", "Min ms", "Max ms",
                                   "Jitter ms", "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "Last s",
                                   "Message"}));
}

// The shade goes down in quarters rather than smoothly: at 990 ms a smooth fade would be down to
// 0.01, yet 0.25 is expected, and at 1000 ms there is no background left.
void TstOverviewModel::changedByteFades_data()
{
    QTest::addColumn<qint64>("afterMs");
    QTest::addColumn<double>("alpha"); // -1: no background
    QTest::addRow("just changed") << qint64(0) << 1.0;
    QTest::addRow("half a second on") << qint64(500) << 0.5;
    QTest::addRow("a quarter second before the end") << qint64(750) << 0.25;
    QTest::addRow("almost a second on, the last step") << qint64(990) << 0.25;
    QTest::addRow("a second on") << qint64(1000) << -1.0;
}

void TstOverviewModel::changedByteFades()
{
    QFETCH(qint64, afterMs);
    QFETCH(double, alpha);
    BusStats stats;
    OverviewModel model(stats);
    stats.lineReceived("t1002AA00", 0);
    // Only the second byte differs, 00 then 01, so its age counts from 10 ms; AA stays the same
    // and must get no shade.
    stats.lineReceived("t1002AA01", 10 * kMs);
    model.refresh((10 + afterMs) * kMs);
    QVERIFY(!model.data(model.index(0, OverviewModel::B0), Qt::BackgroundRole).isValid());
    const QVariant changed = model.data(model.index(0, OverviewModel::B0 + 1), Qt::BackgroundRole);
    if (alpha < 0) {
        QVERIFY(!changed.isValid());
        return;
    }
    QVERIFY(changed.canConvert<QColor>());
    QVERIFY2(std::abs(changed.value<QColor>().alphaF() - alpha) < 0.01, qPrintable(QString::number(changed.value<QColor>().alphaF())));
    QVERIFY(!model.data(model.index(0, OverviewModel::B0 + 2), Qt::BackgroundRole).isValid());
}

// The last frame comes at 500 ms. At 1400 ms the silence is 900 ms and the row keeps its colour;
// at 1501 ms it is 1001 ms and the row is grey.
void TstOverviewModel::silentRowIsGreyed()
{
    BusStats stats;
    OverviewModel model(stats);
    for (int t = 0; t <= 500; t += 100)
        stats.lineReceived("t1000", t * kMs);
    model.refresh(1400 * kMs);
    QVERIFY(!model.data(model.index(0, OverviewModel::Id), Qt::ForegroundRole).isValid());
    model.refresh(1501 * kMs);
    QVERIFY(model.data(model.index(0, OverviewModel::Id), Qt::ForegroundRole).canConvert<QColor>());
    QCOMPARE(model.data(model.index(0, OverviewModel::Last), Qt::DisplayRole).toString(), "1");
}

void TstOverviewModel::rowsKeepTheirPlaces()
{
    BusStats stats;
    OverviewModel model(stats);
    stats.lineReceived("t3000", 0);
    stats.lineReceived("t1000", 0);
    model.refresh(0);
    // The spies start after the first refresh, so the two rows of the setup do not count. Of the
    // 49 refreshes that follow, only the first brings a new identifier, which makes the single
    // insertion.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    for (int t = 1; t < 50; ++t) {
        stats.lineReceived("t1000", t * kMs);
        stats.lineReceived("t2000", t * kMs);
        model.refresh(t * kMs);
    }
    QCOMPARE(model.data(model.index(0, OverviewModel::Id)).toString(), "300");
    QCOMPARE(model.data(model.index(1, OverviewModel::Id)).toString(), "100");
    QCOMPARE(model.data(model.index(2, OverviewModel::Id)).toString(), "200");
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(layout.count(), 0);
}

void TstOverviewModel::sortOnClickAndAtMostOnceASecond()
{
    BusStats stats;
    OverviewModel model(stats);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    stats.lineReceived("t1000", 0);
    stats.lineReceived("t2000", 0);
    stats.lineReceived("t2000", 1 * kMs);
    model.refresh(10 * kMs);
    // Views keep their selection in persistent indexes, so a sort has to carry them along: this
    // one starts at row 0 and must follow 100 to row 1 and back.
    QPersistentModelIndex held = model.index(0, OverviewModel::Id); // 100
    model.sort(OverviewModel::Count, Qt::DescendingOrder);
    QCOMPARE(model.data(model.index(0, OverviewModel::Id)).toString(), "200");
    QCOMPARE(held.row(), 1);
    QCOMPARE(held.data().toString(), "100");

    // 100 overtakes; the order holds until a second after the last sort.
    for (int t = 2; t < 6; ++t)
        stats.lineReceived("t1000", t * kMs);
    // 100 now has 5 frames against 2. The sort counts from the refresh at 10 ms, so 500 is 490 ms
    // after it and too early, while 1010 is exactly a second after it and enough.
    model.refresh(500 * kMs);
    QCOMPARE(model.data(model.index(0, OverviewModel::Id)).toString(), "200");
    model.refresh(1010 * kMs);
    QCOMPARE(model.data(model.index(0, OverviewModel::Id)).toString(), "100");
    QCOMPARE(held.row(), 0);
}

void TstOverviewModel::filterShowsOnlyItsIdentifiers()
{
    BusStats stats;
    OverviewModel model(stats);
    for (const char *line : {"t1000", "t1FF0", "t2000", "e000001500"})
        stats.lineReceived(line, 0);
    // Both ends belong to the range, and it applies to extended identifiers as well: 100, 1FF and
    // extended 00000150 pass, 200 does not.
    model.setFilter(IdFilter::read("100-1FF").value());
    model.refresh(0);
    QCOMPARE(model.rowCount(), 3);
    stats.lineReceived("t1800", 0);
    stats.lineReceived("t3000", 0);
    model.refresh(0);
    QCOMPARE(model.rowCount(), 4);
    // No refresh follows, so setFilter() itself must bring back 200 and 300.
    model.setFilter(IdFilter());
    QCOMPARE(model.rowCount(), 6);
}

void TstOverviewModel::otherIdentifiersComeLast()
{
    BusStats stats(2);
    OverviewModel model(stats);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    stats.lineReceived("t1000", 0);
    stats.lineReceived("t2000", 0);
    model.refresh(0);
    QCOMPARE(model.rowCount(), 2);
    stats.lineReceived("t3000", 0);
    stats.lineReceived("t4000", 0);
    model.refresh(0);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(2, OverviewModel::Id)).toString(), "other identifiers");
    QCOMPARE(model.data(model.index(2, OverviewModel::Count)).toString(), "2");
    // The row that 300 and 400 share has the highest count, 2 against 1 and 1, and must stay at
    // the end all the same.
    model.sort(OverviewModel::Count, Qt::DescendingOrder);
    QCOMPARE(model.data(model.index(2, OverviewModel::Id)).toString(), "other identifiers");
}

void TstOverviewModel::idToolTipFollowsTheMainWindowsFilter_data()
{
    QTest::addColumn<bool>("allId");
    QTest::addColumn<bool>("box0");
    QTest::addColumn<QString>("text0");
    QTest::addColumn<QString>("says");
    QTest::addRow("all identifiers") << true << false << "000" << "Shown in Grid1";
    QTest::addRow("box naming it") << false << true << "1A0" << "Shown in Grid1";
    // The text is read as a number: 01A0 and 1A0 are one identifier.
    QTest::addRow("box naming it with leading zeros") << false << true << "01A0" << "Shown in Grid1";
    QTest::addRow("box naming another") << false << true << "1A1" << "holds it back";
    QTest::addRow("no box ticked") << false << false << "1A0" << "no ID filter box";
}

void TstOverviewModel::idToolTipFollowsTheMainWindowsFilter()
{
    QFETCH(bool, allId);
    QFETCH(bool, box0);
    QFETCH(QString, text0);
    QFETCH(QString, says);
    BusStats stats;
    OverviewModel model(stats);
    FilterSettings filter;
    filter.allId = allId;
    filter.idChecked[0] = box0;
    filter.idText[0] = text0.toStdString();
    model.setGridFilter(&filter);
    stats.lineReceived("t1A00", 0);
    model.refresh(0);
    const QString tip = model.data(model.index(0, OverviewModel::Id), Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(says), qPrintable(tip));
}

void TstOverviewModel::totals_data()
{
    QTest::addColumn<double>("capacity");
    QTest::addColumn<qulonglong>("other");
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QString>("saysNot");
    // 46080 and 9216 of 92160 bytes a second make the 50.0% and 10.0%. The numbers are written in
    // the system's locale here because their digit grouping differs from one machine to another.
    QTest::addRow("half the line each way") << 92160.0 << 0ull
                                            << QStringList{"Received bytes: " + QLocale::system().toString(46080) + "/s, 50.0% of",
                                                           "Sent bytes: " + QLocale::system().toString(9216) + "/s, 10.0% of"}
                                            << "Table full";
    QTest::addRow("settings that do not read") << 0.0 << 0ull << QStringList{"/s, ? of 0/s"} << "%";
    QTest::addRow("beyond the row cap") << 92160.0 << 5ull << QStringList{"Table full: 5 frames", "\"other identifiers\""}
                                        << QString();
}

void TstOverviewModel::totals()
{
    QFETCH(double, capacity);
    QFETCH(qulonglong, other);
    QFETCH(QStringList, says);
    QFETCH(QString, saysNot);
    const QString text = totalsText({10, 1, 6, 1, 4, 0, 2, 0, 3, 46080, capacity, 7, 1, 9216, 2, 4, 100, other});
    for (const QString &part : says)
        QVERIFY2(text.contains(part), qPrintable(text));
    if (!saysNot.isEmpty())
        QVERIFY2(!text.contains(saysNot), qPrintable(text));
    QVERIFY2(text.contains("Sends refused: 2"), qPrintable(text));
}

QTEST_MAIN(TstOverviewModel)
#include "tst_overviewmodel.moc"
