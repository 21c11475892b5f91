/*
 * Runs command lines that must be accepted through parseArgs() and compares the resulting options
 * field by field. Each row gives the arguments and the full set of expected values, so a row also
 * shows that options it does not name keep their defaults. Optional values are written as -1 in
 * the table when they are expected to be absent.
 */
#include "sim/options.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace orvessa::sim;

class TstOptions : public QObject {
    Q_OBJECT
private slots:
    void accepted_data();
    void accepted();
};

void TstOptions::accepted_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("mode");
    QTest::addColumn<uint>("baud");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<qlonglong>("count");
    QTest::addColumn<double>("seconds");
    // The word "max" as a rate is expected to parse to infinity.
    const double inf = std::numeric_limits<double>::infinity();
    const int random = int(TrafficMode::Random);
    QTest::addRow("defaults") << QStringList {} << 100.0 << random << 0u << false << -1LL << -1.0;
    QTest::addRow("rate max and a baud rate") << QStringList {"--rate", "max", "--baud", "921600"} << inf << random
                                              << 921600u << false << -1LL << -1.0;
    QTest::addRow("name=value form and a fraction") << QStringList {"--rate=0.5", "--seconds=2.5", "--count=10"} << 0.5
                                                     << random << 0u << false << 10LL << 2.5;
    // Both options are given twice, and the second values, 7 and bus, must replace the first
    // without an error.
    QTest::addRow("later option wins") << QStringList {"--rate", "5", "--mode", "random", "--rate", "7", "--mode", "bus"}
                                       << 7.0 << int(TrafficMode::Bus) << 0u << false << -1LL << -1.0;
    QTest::addRow("block undoes an earlier drop") << QStringList {"--drop", "--block"} << 100.0 << random << 0u << false
                                                  << -1LL << -1.0;
    // A count of 0 must arrive as a set value, distinct from the -1 that marks no count. No --mode
    // is given, so Replay comes from --replay alone.
    QTest::addRow("replay sets its mode") << QStringList {"--replay", "f.txt", "--drop", "--count", "0"} << 100.0
                                          << int(TrafficMode::Replay) << 0u << true << 0LL << -1.0;
}

void TstOptions::accepted()
{
    QFETCH(QStringList, args);
    QFETCH(double, rate);
    QFETCH(int, mode);
    QFETCH(uint, baud);
    QFETCH(bool, drop);
    QFETCH(qlonglong, count);
    QFETCH(double, seconds);
    std::vector<std::string> argv;
    for (const QString &arg : args)
        argv.push_back(arg.toStdString());
    // The rows hold only the arguments, with no program name in front.
    const ParsedArgs parsed = parseArgs(argv);
    // Checked first, so that a refused command line shows its message in the test output instead
    // of a mismatch in some option.
    QCOMPARE(QString::fromStdString(parsed.error), QString());
    QVERIFY(!parsed.help);
    QCOMPARE(parsed.options.rate, rate);
    QCOMPARE(int(parsed.options.mode), mode);
    QCOMPARE(parsed.options.baud, baud);
    QCOMPARE(parsed.options.drop, drop);
    // Turns an absent count into the table's -1; value_or() does the same for the seconds below.
    QCOMPARE(parsed.options.count ? qlonglong(*parsed.options.count) : -1LL, count);
    QCOMPARE(parsed.options.seconds.value_or(-1.0), seconds);
}

QTEST_GUILESS_MAIN(TstOptions)
#include "tst_options.moc"
