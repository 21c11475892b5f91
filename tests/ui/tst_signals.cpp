/*
 * Checks how frames written as text become named signal values through a small built-in database,
 * and how those values are shown, sent, traced, plotted and exported. BusSignals decodes a line by
 * the database, SignalTreeModel takes the result over at refresh(), and a picked signal also grows
 * a trace from which SignalPlot draws and writes CSV. Some tests join just these parts by hand,
 * others drive a whole program through a ProgramRig, its buttons and its wire. The database is
 * filled before a BusSignals is built on it, or signalFilesLoaded() is called afterwards, and a
 * live trace holds only frames that came after the pick.
 */
#include "tests/support/faketicktimer.h"
#include "tests/support/programrig.h"
#include "ui/dbcfiles.h"
#include "ui/overview.h"
#include "ui/plotbase.h"
#include "ui/signalplot.h"
#include "ui/signalsend.h"
#include "ui/signaltreemodel.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>

#include <fstream>
#include <iterator>
#include <thread>

#include <sys/stat.h>

using namespace orvessa;

namespace {

// Frame times are counted in nanoseconds, so 1000 * kMs is one second on the plot's axis and in
// the CSV.
constexpr int64_t kMs = 1'000'000;

// A multiplexed message and a plain one with an offset, a value table and a range.
const char kDbc[] = "BO_ 256 Mux: 4 ECU\n"
                    " SG_ Sel M : 0|8@1+ (1,0) [0|0] \"\" X\n"
                    " SG_ Speed m1 : 8|8@1+ (1,0) [0|100] \"km/h\" X\n"
                    " SG_ Volts m2 : 8|16@1- (0.5,0) [0|0] \"V\" X\n"
                    " SG_ Gear : 24|8@1+ (1,0) [0|3] \"\" X\n"
                    "BO_ 512 Plain: 2 ECU\n"
                    " SG_ Temp : 0|8@1+ (1,-40) [-40|100] \"degC\" X\n"
                    " SG_ Flags : 15|4@0+ (1,0) [0|0] \"\" X\n"
                    "VAL_ 256 Gear 0 \"P\" 1 \"R\" 2 \"N\" 3 \"D\" ;\n"
                    "BA_ \"GenMsgCycleTime\" BO_ 512 100;\n";

// Reads one column of the rows under a top-level row, in row order, so a whole message can be
// compared as one list. A signal without a value gives an empty string and keeps its place.
QStringList childTexts(const SignalTreeModel &model, const QModelIndex &top, int column)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(top); ++r)
        texts << model.index(r, column, top).data().toString();
    return texts;
}

// The test database loaded, before anything decodes by it.
struct LoadedDatabase {
    // Filled in the constructor so that a struct deriving from this one finds the messages already
    // there when its own members are built.
    LoadedDatabase() { database.addBytes(kDbc, "test.dbc"); }
    DbcDatabase database;
};

// The signal rows of frames decoded by the test database, the model checked
// by a tester throughout; decimal is the separator the values are shown with.
struct DecodedRows : LoadedDatabase {
    // The base class is built first, so decoded starts from a filled database. The members then
    // follow in the order of their declaration: model needs decoded and tester needs model, and
    // they end in reverse.
    explicit DecodedRows(char decimal)
        : decoded(database), model(decoded, decimal),
          tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
    }
    BusSignals decoded;
    SignalTreeModel model;
    QAbstractItemModelTester tester;
};

// What the plot told the Notice panel as news of its CSV export.
QStringList csvNews(const QSignalSpy &notices)
{
    // A notice carries its text first and then a flag that is true for news. Notices without the
    // flag, such as the refusal of a second export, are left out, so the tests can compare the
    // whole list with one expected text.
    QStringList news;
    for (const QList<QVariant> &notice : notices)
        if (notice[1].toBool())
            news << notice[0].toString();
    return news;
}

// A plot's Temp trace of `points` frames a millisecond apart, and the CSV
// its export must write, row for row.
QByteArray traceTemp(BusSignals &decoded, int points)
{
    // Picked before the first frame, so point 0 exists and its time, 1000 ms, becomes second 0 of
    // the export.
    decoded.pick(false, *decoded.database().find(512, false), 0);
    QByteArray csv = "seconds,dir,id,message,signal,value,unit\r\n";
    for (int i = 0; i < points; ++i) {
        // The first data byte counts up and wraps after 255, and the offset takes 40 off: i = 255
        // gives 215, i = 256 gives -40 again. Frame i comes i ms after the first, so i = 1234 is
        // written as 1.234000.
        decoded.lineReceived(QString::asprintf("t2002%02X00", i % 256).toStdString(), (1000 + i) * kMs);
        csv += QString::asprintf("%d.%06d,Rx,0x200,Plain,Temp,%d,degC\r\n", i / 1000, i % 1000 * 1000,
                                 i % 256 - 40)
                   .toUtf8();
    }
    return csv;
}

// A pipe holds the export's thread at the file's opening until something
// reads it: whatever the test does meanwhile happens while it runs.
QString makePipe(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("pipe.csv");
    // QVERIFY returns without a value and cannot stand in a function that returns a path, hence
    // qFatal. Mode 0600 lets the same user open the pipe at both ends.
    if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("no pipe");
    return path;
}

} // namespace

// Each slot builds its own database and objects, so none depends on what another left behind. A
// slot whose name ends in _data supplies the rows for the slot of the same name without that
// ending.
class TstSignals : public QObject {
    Q_OBJECT
private slots:
    void signalRows_data();
    void signalRows();
    void rowsFollowTheMultiplexorAndKeepExtremes();
    void rowsOutOfSightAreTakenInWhenDrawn();
    void pickedSignalsAreTraced();
    void traceEnvelopeMatchesAScan();
    void dbcButtonListsFilesAndNamesIdentifiers();
    void cycleTimeDecidesSilence();
    void sendBySignalOverThePty();
    void periodicSendingByItsOwnTimer();
    void plotReadsValuesAtATimeAndExports();
    void plotDrawsTheWholeCapture();
    void plotCsvIsWrittenOnItsOwnThread();
    void plotEndingLetsItsCsvExportFinish();
    void plotCsvFailureSaysWhy_data();
    void plotCsvFailureSaysWhy();
};

// Each row is one frame line with the signal rows it must give. A line is "t", three hex digits of
// identifier, one digit of length and then the data bytes.
void TstSignals::signalRows_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("raws");
    QTest::addColumn<int>("outOfRange"); // the row whose value is marked, -1 none
    // The bytes are 01 32 00 03: Sel is 1, which puts Speed in force and leaves Volts out, 0x32 is
    // 50, and Gear's 3 reads "D" in the value table.
    QTest::addRow("multiplexor 1 with a value-table text")
        << "t100401320003" << QStringList{"Sel", "Speed", "Gear"} << QStringList{"1", "50 km/h", "3"}
        << QStringList{"", "", "D"} << QStringList{"1", "50", "3"} << -1;
    // 0x78 is 120, above Speed's maximum of 100. The value is still shown in full, and only row 1
    // carries the mark.
    QTest::addRow("speed beyond its range is marked")
        << "t100401780003" << QStringList{"Sel", "Speed", "Gear"} << QStringList{"1", "120 km/h", "3"}
        << QStringList{"", "", "D"} << QStringList{"1", "120", "3"} << 1;
    // Volts takes bytes 1 and 2 with the low byte first: 00 80 is 0x8000, as a signed number
    // -32768, and times 0.5 that is -16384.
    QTest::addRow("multiplexor 2, signed and scaled")
        << "t100402008001" << QStringList{"Sel", "Volts", "Gear"} << QStringList{"2", "-16384 V", "1"}
        << QStringList{"", "", "R"} << QStringList{"2", "-32768", "1"} << -1;
    // Gear starts at bit 24, in the fourth byte, but the frame has two. Its row stays, with value,
    // text and raw all empty.
    QTest::addRow("a signal beyond the frame's data shows no value")
        << "t1002010A" << QStringList{"Sel", "Speed", "Gear"} << QStringList{"1", "10 km/h", ""}
        << QStringList{"", "", ""} << QStringList{"1", "10", ""} << -1;
    // 0x0A is 10, less the offset of 40 gives -30. Flags starts at bit 15 and runs downwards for
    // four bits, so it is the upper half of 0x5F, which is 5.
    QTest::addRow("offset and Motorola bits")
        << "t20020A5F" << QStringList{"Temp", "Flags"} << QStringList{"-30 degC", "5"} << QStringList{"", ""}
        << QStringList{"10", "5"} << -1;
}

void TstSignals::signalRows()
{
    QFETCH(QString, line);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, raws);
    QFETCH(int, outOfRange);
    DecodedRows rows('.');
    BusSignals &decoded = rows.decoded;
    SignalTreeModel &model = rows.model;
    decoded.lineReceived(line.toStdString(), 10 * kMs);
    // The model takes over decoded frames only here; the row count below relies on it.
    model.refresh();
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex top = model.index(0, 0);
    QVERIFY(top.data().toString().startsWith("Rx "));
    QCOMPARE(childTexts(model, top, SignalTreeModel::Name), names);
    QCOMPARE(childTexts(model, top, SignalTreeModel::Value), values);
    QCOMPARE(childTexts(model, top, SignalTreeModel::Text), texts);
    QCOMPARE(childTexts(model, top, SignalTreeModel::Raw), raws);
    // Both marks are checked on every row, in both directions: with outOfRange at -1 no row number
    // matches, so no row may have a background colour or the tooltip.
    for (int r = 0; r < model.rowCount(top); ++r) {
        const QModelIndex value = model.index(r, SignalTreeModel::Value, top);
        QCOMPARE(value.data(Qt::BackgroundRole).canConvert<QColor>(), r == outOfRange);
        QCOMPARE(value.data(Qt::ToolTipRole).toString().contains("Outside the range"), r == outOfRange);
    }
}

void TstSignals::rowsFollowTheMultiplexorAndKeepExtremes()
{
    DecodedRows rows(',');
    BusSignals &decoded = rows.decoded;
    SignalTreeModel &model = rows.model;
    // Between two ticks the extremes of every frame count, not only the last one shown.
    decoded.lineReceived("t100401140000", 1 * kMs);
    decoded.lineReceived("t100401050000", 2 * kMs);
    // The three speeds are 0x14, 0x05 and 0x0A, that is 20, 5 and 10. The last is neither extreme,
    // so a model that looked only at the latest frame would show 10 for both.
    decoded.lineReceived("t1004010A0000", 3 * kMs);
    // A sent frame gets a top-level row of its own, marked Tx, decoded by the same database.
    decoded.lineSent("t20020A00", 4 * kMs);
    model.refresh();
    QCOMPARE(model.rowCount(), 2);
    // This is a plain index, not a persistent one. It can be used again after later refreshes
    // because Mux stays the first top-level row while the rows below it change.
    const QModelIndex mux = model.index(0, 0);
    QCOMPARE(model.index(1, 0).data().toString(), "Tx 200 Plain");
    QCOMPARE(model.index(1, 0, mux).data().toString(), "Speed");
    QCOMPARE(model.index(1, SignalTreeModel::Minimum, mux).data().toString(), "5 km/h");
    QCOMPARE(model.index(1, SignalTreeModel::Maximum, mux).data().toString(), "20 km/h");
    // Another multiplexor value puts other signals in force, the row count changing with it.
    decoded.lineReceived("t100202FF", 5 * kMs);
    // Sel is now 2, but the frame holds only two bytes and Volts needs bytes 1 and 2. The names
    // change all the same, and the value of Volts is empty.
    model.refresh();
    QCOMPARE(childTexts(model, mux, SignalTreeModel::Name), (QStringList{"Sel", "Volts", "Gear"}));
    QCOMPARE(model.index(1, SignalTreeModel::Value, mux).data().toString(), "");
    decoded.lineReceived("t1004020300FF", 6 * kMs);
    decoded.lineReceived("t1004020100FF", 7 * kMs);
    // Raw 3 and then raw 1 at a factor of 0.5 are 1.5 and 0.5: the later one is the value, the
    // earlier one the maximum. Both are written with the comma given to the model.
    model.refresh();
    QCOMPARE(childTexts(model, mux, SignalTreeModel::Name), (QStringList{"Sel", "Volts", "Gear"}));
    QCOMPARE(model.index(1, SignalTreeModel::Value, mux).data().toString(), "0,5 V");
    QCOMPARE(model.index(1, SignalTreeModel::Maximum, mux).data().toString(), "1,5 V");
    // The statistics' restart forgets the messages seen.
    decoded.restart();
    model.refresh();
    QCOMPARE(model.rowCount(), 0);
}

// Only the rows a view shows are announced at a tick, and a collapsed row's
// signal rows not at all; a row out of sight shows the latest frames when drawn.
void TstSignals::rowsOutOfSightAreTakenInWhenDrawn()
{
    DecodedRows rows('.');
    BusSignals &decoded = rows.decoded;
    SignalTreeModel &model = rows.model;
    decoded.lineReceived("t20020A00", 1 * kMs);
    decoded.lineSent("t20020A00", 2 * kMs);
    model.refresh();
    QCOMPARE(model.rowCount(), 2);
    // Tells the model that the view shows only the first top-level row, the received one, and, by
    // the next call, that no row is expanded.
    model.setShownRows(0, 0);
    model.setChildrenShown([](int) { return false; });
    // Created after the first refresh and the view's settings, so it counts only what the next
    // tick announces.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    decoded.lineReceived("t2002145F", 3 * kMs);
    decoded.lineSent("t20021E00", 4 * kMs);
    decoded.lineSent("t20020000", 5 * kMs);
    model.refresh();
    // Both messages have new frames, yet only the Rx row is announced: the Tx row is out of sight
    // and the signal rows are collapsed.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), model.index(0, 0));
    const QModelIndex rx = model.index(0, 0), tx = model.index(1, 0);
    QCOMPARE(childTexts(model, rx, SignalTreeModel::Value), (QStringList{"-20 degC", "5"}));
    QCOMPARE(tx.siblingAtColumn(SignalTreeModel::Value).data().toString(), "3 frames");
    // Reading the data stands in for drawing. The sent bytes 0A, 1E and 00 are -30, -10 and -40
    // degrees, so the value is the last one, while the maximum of -10 comes from a frame that was
    // never on show.
    QCOMPARE(childTexts(model, tx, SignalTreeModel::Value), (QStringList{"-40 degC", "0"}));
    QCOMPARE(model.index(0, SignalTreeModel::Maximum, tx).data().toString(), "-10 degC");
    QCOMPARE(model.index(0, SignalTreeModel::Minimum, tx).data().toString(), "-40 degC");
}

void TstSignals::pickedSignalsAreTraced()
{
    DecodedRows rows('.');
    BusSignals &decoded = rows.decoded;
    SignalTreeModel &model = rows.model;
    // This frame comes before the pick. It counts among the entry's frames but leaves no point, so
    // the trace starts at 10 ms.
    decoded.lineReceived("t100401010000", 1 * kMs);
    model.refresh();
    const QModelIndex speed = model.index(1, 0, model.index(0, 0));
    QCOMPARE(speed.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(model.setData(speed, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(speed.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Only while its multiplexor selects it does the speed take points.
    for (int i = 0; i < 5; ++i)
        decoded.lineReceived(QString::asprintf("t100401%02X0000", i * 10).toStdString(), (10 + i) * kMs);
    // A frame that repeats the one before is a point of its own too.
    decoded.lineReceived("t100401280000", 15 * kMs);
    // Sel is 2 here, so the frame counts but gives Speed no point. That makes eight frames, 1 + 5
    // + 1 + 1, against six points.
    decoded.lineReceived("t100402010000", 20 * kMs);
    QCOMPARE(decoded.traces().size(), size_t(1));
    QCOMPARE(decoded.entry(0).frames, uint64_t(8));
    const SignalTrace &trace = decoded.traces().front();
    QCOMPARE(trace.values, (std::vector<double>{0, 10, 20, 30, 40, 40}));
    QCOMPARE(trace.tNs.front(), 10 * kMs);
    // Taking the pick back drops the whole trace, not just its growth.
    model.togglePicked(speed);
    QVERIFY(decoded.traces().empty());
}

// The same window is reduced to columns twice, by traceEnvelope from the trace itself and by
// envelopeOf from its bare times and values, and the lowest and highest value over all filled
// columns must agree.
void TstSignals::traceEnvelopeMatchesAScan()
{
    SignalTrace trace;
    // Points lie 1000 ns apart on a sine between -100 and 100, with 500 added at every 977th. Such
    // a peak is a single point, so a summary that skips points would lose it.
    for (int i = 0; i < 100'000; ++i)
        trace.add(int64_t(i) * 1000, std::sin(i * 0.001) * 100 + (i % 977 == 0 ? 500 : 0));
    // The windows are the full trace, 656 points on 300 columns, and 101 points on 7. The second
    // holds the peak at point 12,701; the third lies between the peaks at 49,827 and 50,804 and
    // must show neither.
    for (const auto &[from, to, columns] : std::vector<std::tuple<int64_t, int64_t, size_t>>{
             {0, 99'999'000, 1920}, {12'345'000, 13'000'000, 300}, {50'000'000, 50'100'000, 7}}) {
        const ColumnEnvelope e = traceEnvelope(trace, from, to, columns);
        const ColumnEnvelope plain = envelopeOf(std::vector<double>(trace.tNs.begin(), trace.tNs.end()), trace.values,
                                                double(from), double(to), columns);
        double low = 1e9, high = -1e9, plainLow = 1e9, plainHigh = -1e9;
        for (size_t c = 0; c < columns; ++c) {
            // A column no point falls into has no meaningful low or high, so filled is asked
            // first.
            if (e.filled[c]) {
                low = std::min(low, e.low[c]);
                high = std::max(high, e.high[c]);
            }
            if (plain.filled[c]) {
                plainLow = std::min(plainLow, plain.low[c]);
                plainHigh = std::max(plainHigh, plain.high[c]);
            }
        }
        QCOMPARE(low, plainLow);
        QCOMPARE(high, plainHigh);
    }
}

void TstSignals::dbcButtonListsFilesAndNamesIdentifiers()
{
    QTemporaryDir dir;
    QFile good(dir.filePath("bus.dbc"));
    QVERIFY(good.open(QIODevice::WriteOnly));
    good.write(kDbc);
    good.close();
    QFile bad(dir.filePath("bad.dbc"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // One message with two signal lines that do not parse. Its identifier, 768, is 0x300, which is
    // sent further down to show that the message is not used.
    bad.write("BO_ 768 Broken: 8 ECU\n SG_ X : 0|8@1+ (1,0) [0|0] \"\"\n SG_ Y : nonsense\n");
    bad.close();
    ProgramRig rig;
    rig.click("Command4");
    rig.click("cmdOverview");
    Overview &overview = rig.program().overview;
    auto *button = overview.findChild<QPushButton *>("OverviewDbc");
    QVERIFY(button);
    QCOMPARE(button->text(), "DBC…");
    button->click();
    DbcFiles &files = rig.program().signalPanel.files();
    QVERIFY(files.isVisible());
    // Both files go in with one call: the errors of the second must not keep the first from being
    // listed and used.
    files.load({good.fileName(), bad.fileName()});
    auto *list = files.findChild<QTreeWidget *>("OverviewDbcList");
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(0), "bus.dbc: 2 messages");
    QVERIFY2(list->topLevelItem(1)->text(0).startsWith("bad.dbc: 0 messages, ")
                 && list->topLevelItem(1)->text(0).contains("error"),
             qPrintable(list->topLevelItem(1)->text(0)));
    QVERIFY2(list->topLevelItem(1)->child(0)->text(0).contains("bad.dbc:"), qPrintable(list->topLevelItem(1)->child(0)->text(0)));
    QTRY_VERIFY2(rig.notice().contains("Loaded bad.dbc"), qPrintable(rig.notice()));
    // Waits until both frames are counted, since they reach the program over the wire and not
    // within this call.
    QVERIFY(rig.send("t100401320003\rt3001AA\r", [&] { return overview.stats().totals().frames == 2; }));
    overview.refreshNow();
    OverviewModel &model = overview.model();
    QCOMPARE(model.index(0, OverviewModel::Message).data().toString(), "Mux");
    // 0x300 is the message of the broken file, so its row has no name.
    QCOMPARE(model.index(1, OverviewModel::Message).data().toString(), "");
    // A double-click on the table's row opens its signals below it.
    auto *grid = overview.findChild<QTableView *>("OverviewGrid");
    auto *tree = overview.findChild<QTreeView *>("OverviewSignals");
    QVERIFY(tree);
    // The tree needs its rows before the double-click, which opens one of them. Refreshing by hand
    // spares the wait for a tick.
    rig.program().signalPanel.refreshNow();
    emit grid->doubleClicked(model.index(0, OverviewModel::Id));
    QVERIFY(tree->isExpanded(tree->model()->index(0, 0)));
    QCOMPARE(tree->model()->index(1, SignalTreeModel::Value, tree->model()->index(0, 0)).data().toString(),
             "50 km/h");
}

void TstSignals::cycleTimeDecidesSilence()
{
    DbcDatabase database;
    database.addBytes(kDbc, "test.dbc");
    BusSignals decoded(database);
    BusStats stats;
    // The periods are set before any frame comes. Identifier 0x300 is not in the database, so its
    // row keeps a cycle of 0.
    stats.setCycleTimes(decoded.cycleTimes());
    // Frames 10 ms apart, but the file says every 100 ms: silence is reckoned from its period.
    for (int i = 0; i < 5; ++i) {
        stats.lineReceived("t20020A00", i * 10 * kMs);
        stats.lineReceived("t3001AA", i * 10 * kMs);
    }
    QCOMPARE(stats.row(0).cycleNs, 100 * kMs);
    QCOMPARE(stats.row(1).cycleNs, 0);
    // The last frame came at 40 ms, so the message is not silent after 960 ms but is after 1060.
    // Reckoned from the 10 ms between the frames, it would have been silent far sooner.
    QVERIFY(!stats.row(0).silent(1000 * kMs));
    QVERIFY(stats.row(0).silent(1100 * kMs));
    // New periods apply to a row already there, without another frame. With 2000 ms the limit
    // moves to between 3960 and 4060 ms after the last frame.
    stats.setCycleTimes({{512, 2000 * kMs}});
    QVERIFY(!stats.row(0).silent(4000 * kMs));
    QVERIFY(stats.row(0).silent(4100 * kMs));
}

void TstSignals::sendBySignalOverThePty()
{
    QTemporaryDir dir;
    QFile good(dir.filePath("bus.dbc"));
    QVERIFY(good.open(QIODevice::WriteOnly));
    good.write(kDbc);
    good.close();
    ProgramRig rig;
    rig.click("Command4");
    rig.click("cmdOverview");
    rig.program().signalPanel.files().load({good.fileName()});
    rig.program().overview.findChild<QPushButton *>("OverviewSignalSend")->click();
    SignalSend &send = rig.program().signalSend;
    QVERIFY(send.isVisible());
    auto *message = send.findChild<QComboBox *>("SignalSendMessage");
    QCOMPARE(message->count(), 2);
    // The list shows identifiers in hex: 256 in the database is 100 here.
    message->setCurrentIndex(message->findText("Mux (100)"));
    auto *table = send.findChild<QTableWidget *>("SignalSendSignals");
    auto *bytes = send.findChild<QLabel *>("SignalSendBytes");
    // All four signals have a row, also the one the multiplexor does not select, so the row
    // numbers used below stay the same whatever Sel is.
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(bytes->text(), "00 00 00 00");
    // The third byte belongs to Volts alone, which is not in force while Sel is 1. AA must
    // therefore come through unchanged.
    send.findChild<QLineEdit *>("SignalSendBase")->setText("00 00 AA 00");
    table->item(0, SignalSend::Value)->setText("1");
    table->item(1, SignalSend::Value)->setText("99.6");
    // A text from the value table is accepted as a value: "D" stands for 3.
    table->item(3, SignalSend::Value)->setText("D");
    // Rounded to the nearest raw value; the bits no signal covers keep the byte given.
    QCOMPARE(bytes->text(), "01 64 AA 03");
    QCOMPARE(table->item(1, SignalSend::Raw)->text(), "100");
    QVERIFY(table->item(2, SignalSend::Note)->text().contains("not in force"));
    send.findChild<QPushButton *>("SignalSendOnce")->click();
    // 14 bytes are "t", three digits of identifier, the length, eight digits of data and the
    // carriage return.
    QCOMPARE(rig.readWire(14), std::string("t10040164AA03\r"));
    // Beyond the range, or the length: refused, nothing sent.
    table->item(1, SignalSend::Value)->setText("101");
    QVERIFY(send.findChild<QLabel *>("SignalSendStatus")->text().contains("outside its range [0, 100]"));
    // 256 breaks the range as well, but the status names the field's width, where 255 is the
    // highest raw value.
    table->item(1, SignalSend::Value)->setText("256");
    QVERIFY(send.findChild<QLabel *>("SignalSendStatus")->text().contains("does not fit its 8 bits"));
    // Clicked while the value is refused. The 28 bytes read below hold just the first frame and
    // the one with 7, so nothing went out here.
    send.findChild<QPushButton *>("SignalSendOnce")->click();
    table->item(1, SignalSend::Value)->setText("7");
    send.findChild<QPushButton *>("SignalSendOnce")->click();
    QCOMPARE(rig.readWire(28), std::string("t10040164AA03\rt10040107AA03\r"));
}

void TstSignals::periodicSendingByItsOwnTimer()
{
    DbcDatabase database;
    database.addBytes(kDbc, "test.dbc");
    ProgramRig rig;
    rig.click("Command4");
    FakeTickTimer timer;
    FakeTickTimer settle;
    // The timers are handed in and ticked by the test, so no real time passes. They are declared
    // before send and so outlive it.
    SignalSend send(rig.comm(), database, timer, settle);
    send.findChild<QComboBox *>("SignalSendMessage")->setCurrentIndex(1);
    // 0 degrees with an offset of -40 is raw 40, or 0x28, the first data byte on the wire.
    send.findChild<QTableWidget *>("SignalSendSignals")->item(0, SignalSend::Value)->setText("0");
    send.findChild<QLineEdit *>("SignalSendInterval")->setText("20");
    send.findChild<QPushButton *>("SignalSendStart")->click();
    QVERIFY(timer.running);
    QCOMPARE(timer.interval, 20);
    // Each tick sends one frame; the start itself sends none, or the count would be 4. A frame is
    // ten bytes long, which gives the 3 * 10 read back.
    timer.tick();
    timer.tick();
    timer.tick();
    QCOMPARE(send.findChild<QLabel *>("SignalSendCount")->text(), "3");
    QCOMPARE(rig.readWire(3 * 10), std::string("t20022800\rt20022800\rt20022800\r"));
    send.findChild<QPushButton *>("SignalSendStop")->click();
    QVERIFY(!timer.running);
}

void TstSignals::plotReadsValuesAtATimeAndExports()
{
    DbcDatabase database;
    database.addBytes(kDbc, "test.dbc");
    BusSignals decoded(database);
    SignalTreeModel model(decoded, '.');
    // This frame makes the row that is picked below and sets the plot's second 0 at 1000 ms. It
    // comes before the pick, so it is not a point itself.
    decoded.lineReceived("t20020A00", 1000 * kMs);
    model.refresh();
    model.togglePicked(model.index(0, 0, model.index(0, 0)));
    for (int i = 1; i <= 4; ++i)
        decoded.lineReceived(QString::asprintf("t2002%02X00", 40 + i).toStdString(), (1000 + i * 500) * kMs);
    SignalPlot plot(decoded);
    plot.resize(800, 400);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.redraw();
    QCOMPARE(plot.plot().graphCount(), 1);
    // The points lie at 0.5, 1.0, 1.5 and 2.0 s. At 1.2 s the reading is that of the point at 1.0
    // s; at 0.1 s no point has come yet, and a dash stands for the value.
    QCOMPARE(plot.readingsAt(1.2), "1.200 s   Plain.Temp 2 degC");
    QCOMPARE(plot.readingsAt(0.1), "0.100 s   Plain.Temp –");
    // Zooming also pauses the plot, so that new frames do not move the chosen span away.
    plot.zoomTo(0.4, 1.6);
    QVERIFY(plot.paused());
    QCOMPARE(plot.shownFrom(), 0.4);
    QTemporaryDir dir;
    QSignalSpy notices(&plot, &SignalPlot::csvNotice);
    // The export takes the whole trace and not the view: the point at 2.0 s is written although
    // the zoom ends at 1.6.
    QVERIFY(plot.exportCsv(dir.filePath("s.csv")));
    QTRY_COMPARE(csvNews(notices), QStringList{"CSV export: 4 points written to " + dir.filePath("s.csv")});
    QFile csv(dir.filePath("s.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll(), QByteArray("seconds,dir,id,message,signal,value,unit\r\n"
                                       "0.500000,Rx,0x200,Plain,Temp,1,degC\r\n"
                                       "1.000000,Rx,0x200,Plain,Temp,2,degC\r\n"
                                       "1.500000,Rx,0x200,Plain,Temp,3,degC\r\n"
                                       "2.000000,Rx,0x200,Plain,Temp,4,degC\r\n"));
    QVERIFY(plot.exportPng(dir.filePath("s.png")));
    QVERIFY(QImage(dir.filePath("s.png")).width() > 0);
}

// In the whole program: frames captured from the wire, then "Whole Capture"
// builds the index on its thread, tells the Notice panel how long that
// took, draws every point the capture holds, reads it at the cursor and
// exports it; "Live" goes back.
void TstSignals::plotDrawsTheWholeCapture()
{
    ProgramRig rig;
    Program &program = rig.program();
    program.signalDatabase.addBytes(kDbc, "test.dbc");
    // The bytes were put into the database directly, so the program has to be told that its
    // messages changed before a signal is picked.
    program.signalFilesLoaded();
    program.busSignals.pick(false, *program.signalDatabase.find(512, false), 0);
    rig.click("Command4");
    std::string wire;
    for (int i = 0; i < 200; ++i)
        wire += QString::asprintf("t2002%02X00\rt1004013200%02X\r", i, i % 4).toStdString();
    // The index is built from what the capture holds, so all 400 frames, 200 of each message, must
    // be stored before the button is clicked.
    QVERIFY(rig.send(wire, [&] { return program.capture.store().count() == 400; }));
    SignalPlot &plot = program.signalPlot;
    plot.open();
    auto *button = plot.findChild<QPushButton *>("SignalPlotCapture");
    QCOMPARE(button->text(), "Whole Capture");
    button->click();
    // The index is built on another thread, and until it is there captureIndex() gives nothing.
    QTRY_VERIFY_WITH_TIMEOUT(plot.captureIndex(), kWait);
    QCOMPARE(button->text(), "Live");
    QVERIFY(!plot.findChild<QPushButton *>("SignalPlotPause")->isEnabled());
    QVERIFY2(QRegularExpression("^Signal index: 1 signal over 400 frames built in \\d+ ms")
                 .match(rig.notice())
                 .hasMatch(),
             qPrintable(rig.notice()));
    QVERIFY(rig.noticeToolTip().contains("Signal index: 1 signal over 400 frames"));
    // The span is short: every point is drawn as it was.
    QCPGraphDataContainer &drawn = *plot.plot().graph(0)->data();
    // Only the Temp frames give points, 200 of the 400, with raw values 0 to 199 and so -40 to 159
    // degrees.
    QCOMPARE(drawn.size(), 200);
    for (int i = 0; i < 200; ++i)
        QCOMPARE(drawn.at(i)->value, double(i - 40));
    QCOMPARE(drawn.at(0)->key, 0.0);
    // The capture ends with a Mux frame, so the reading at its last second is the Temp value that
    // came just before.
    const double last = plot.captureIndex()->seconds();
    QCOMPARE(plot.readingsAt(last), QString("%1 s   Plain.Temp 159 degC").arg(last, 0, 'f', 3));
    QTemporaryDir dir;
    QVERIFY(plot.exportCsv(dir.filePath("c.csv")));
    QTRY_COMPARE_WITH_TIMEOUT(rig.notice(), "CSV export: 200 points written to " + dir.filePath("c.csv"), kWait);
    QFile csv(dir.filePath("c.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = csv.readAll().split('\n');
    // Splitting at the line feeds gives the header, 200 rows and an empty piece after the last
    // line feed, so the last point is rows[200]. Each row keeps its carriage return.
    QCOMPARE(rows.size(), 202);
    QCOMPARE(rows[0], "seconds,dir,id,message,signal,value,unit\r");
    QCOMPARE(rows[1], "0.000000,Rx,0x200,Plain,Temp,-40,degC\r");
    QVERIFY(rows[200].endsWith(",Rx,0x200,Plain,Temp,159,degC\r"));
    button->click();
    QCOMPARE(button->text(), "Whole Capture");
    QVERIFY(!plot.showingCapture());
    QVERIFY(!plot.paused());
    QVERIFY(plot.findChild<QPushButton *>("SignalPlotPause")->isEnabled());
}

// The export's thread writes the points the trace held at the click: the
// click returns while the thread waits at the file, the trace goes on
// growing, a second export is refused and says so.
void TstSignals::plotCsvIsWrittenOnItsOwnThread()
{
    DbcDatabase database;
    database.addBytes(kDbc, "test.dbc");
    BusSignals decoded(database);
    // The rows are worked out before the export begins, so they show what the trace held at the
    // click.
    const QByteArray expected = traceTemp(decoded, 30000);
    SignalPlot plot(decoded);
    QSignalSpy notices(&plot, &SignalPlot::csvNotice);
    QTemporaryDir dir;
    const QString pipe = makePipe(dir);
    QVERIFY(plot.exportCsv(pipe));
    QVERIFY(plot.csvExportRunning());
    // Arrives after the click and so must not be in the file, although the export has not written
    // anything yet.
    decoded.lineReceived("t2002FF00", 40000 * kMs);
    // The first export is still held at opening the pipe, hence 0 of 30,000 points in the refusal.
    QVERIFY(!plot.exportCsv(dir.filePath("second.csv")));
    QCOMPARE(notices.last()[0].toString(), "CSV export still running to pipe.csv: 0 % (0 of 30,000 points); "
                                           "export again when it is done");
    QFile reader(pipe);
    // Opening the reading end lets the export's thread go on. The read ends when that thread
    // closes its side, so it takes in the whole file.
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QCOMPARE(reader.readAll(), expected);
    QTRY_COMPARE(csvNews(notices), QStringList{"CSV export: 30,000 points written to " + pipe});
    QVERIFY(!plot.csvExportRunning());
    QVERIFY(!QFile::exists(dir.filePath("second.csv")));
}

// The plot ends, as with the program, while its export still runs: the end
// waits for the export, so the file is whole.
void TstSignals::plotEndingLetsItsCsvExportFinish()
{
    DbcDatabase database;
    database.addBytes(kDbc, "test.dbc");
    BusSignals decoded(database);
    const QByteArray expected = traceTemp(decoded, 30000);
    auto plot = std::make_unique<SignalPlot>(decoded);
    QTemporaryDir dir;
    const QString pipe = makePipe(dir);
    QVERIFY(plot->exportCsv(pipe));
    QByteArray piped;
    // The pipe needs a reader on a thread of its own: reset() below blocks this one until the
    // export is done, and without a reader the export would never get past opening the file.
    std::thread reader([&] {
        std::ifstream in(QFile::encodeName(pipe).toStdString(), std::ios::binary);
        piped = QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
    });
    plot.reset();
    // piped is filled by the other thread and may be compared only after the join.
    reader.join();
    QCOMPARE(piped, expected);
}

void TstSignals::plotCsvFailureSaysWhy_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("why");
    QTest::newRow("folder missing") << "missing/s.csv"
                                    << "No such file or directory";
    // Opening this Linux device works and writing to it fails, so the error comes later than with
    // the missing folder.
    QTest::newRow("device full") << "/dev/full"
                                 << "No space left on device";
}

void TstSignals::plotCsvFailureSaysWhy()
{
    QFETCH(QString, path);
    QFETCH(QString, why);
    // Only the device row has an absolute path; where the system lacks that device, the row is
    // skipped.
    if (path.startsWith('/') && !QFile::exists(path))
        QSKIP("no such device here");
    DbcDatabase database;
    database.addBytes(kDbc, "test.dbc");
    BusSignals decoded(database);
    // Only the points matter here, as no file is ever compared. Without them there would be
    // nothing to write.
    traceTemp(decoded, 4);
    SignalPlot plot(decoded);
    QSignalSpy notices(&plot, &SignalPlot::csvNotice);
    QTemporaryDir dir;
    const QString file = path.startsWith('/') ? path : dir.filePath(path);
    // The click succeeds even when the file cannot be written: the failure shows on the export's
    // thread and arrives as news, with the system's reason.
    QVERIFY(plot.exportCsv(file));
    QTRY_COMPARE(csvNews(notices), QStringList{"CSV export to " + file + " failed: " + why});
}

QTEST_MAIN(TstSignals)
#include "tst_signals.moc"
