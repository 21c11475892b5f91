/*
 * Tests sources of simulated CAN traffic and the parser that splits a recording into lines. The
 * random and bus tests turn frames into text, have receivedFormatProblem() judge it (an empty
 * answer means a good line), and gather what they saw in sets and maps. Those are checked after
 * the loop, so a run must be long enough to show all the cases. The table tests compare one row at
 * a time with a literal line or list of lines.
 */
#include "receivedformat.h"
#include "sim/traffic.h"

#include <QTest>

#include <map>
#include <set>

using namespace orvessa::sim;

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and its
// partner then runs once for each row.
class TstTraffic : public QObject {
    Q_OBJECT
private slots:
    void randomCoversEveryKindAndLength();
    void randomFollowsItsSeed();
    void busSendsEachNodeAtItsPeriod();
    void countingNamesEachFrame_data();
    void countingNamesEachFrame();
    void replay_data();
    void replay();
};

void TstTraffic::randomCoversEveryKindAndLength()
{
    // The fixed seed gives the same frames on every run, so the coverage checks after the loop do
    // not depend on luck.
    RandomTraffic traffic(1);
    std::set<char> letters;
    std::set<int> dataLengths;
    bool wideExtendedId = false;
    for (int i = 0; i < 5000; ++i) {
        const CanFrame frame = traffic.nextFrame();
        const std::string line = formatFrameLine(frame);
        const QString problem = receivedFormatProblem(line);
        QVERIFY2(problem.isEmpty(), qPrintable(problem + ": " + QString::fromStdString(line)));
        const auto parsed = parseFrameLine(line);
        QVERIFY(parsed);
        // The frame must survive the trip to text and back, which a check of the line's shape
        // alone would not show.
        QVERIFY(*parsed == frame);
        letters.insert(frame.letter());
        // A remote frame's dlc is left out, so it cannot stand in for a length that no data frame
        // had.
        if (!frame.remote)
            dataLengths.insert(frame.dlc);
        // Needs an extended frame whose id would not fit a standard one; small extended ids alone
        // do not prove the wide range is used.
        wideExtendedId |= frame.extended && frame.id > orvessa::kMaxStandardId;
    }
    // Comparing whole sets fails on an unexpected letter as well as on a missing one.
    QCOMPARE(letters, (std::set<char> {'E', 'T', 'e', 't'}));
    QCOMPARE(dataLengths, (std::set<int> {0, 1, 2, 3, 4, 5, 6, 7, 8}));
    QVERIFY(wideExtendedId);
}

void TstTraffic::randomFollowsItsSeed()
{
    RandomTraffic a(42);
    RandomTraffic b(42);
    RandomTraffic other(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const std::string line = *a.nextLine();
        QCOMPARE(*b.nextLine(), line);
        // One differing line in the hundred is enough, since two seeds may agree on a line by
        // chance.
        differs |= *other.nextLine() != line;
    }
    QVERIFY(differs);
}

void TstTraffic::busSendsEachNodeAtItsPeriod()
{
    BusTraffic bus;
    const int seconds = 10;
    // As many frames as the bus sends in ten seconds at its nominal rate. The counts below fit
    // only if that rate agrees with the nodes' periods.
    const int lines = int(bus.nominalRate() * seconds);
    // The maps use the id alone as key, so two nodes with the same number, even one standard and
    // one extended, would be counted as one.
    std::map<uint32_t, int> counts;
    std::map<uint32_t, CanFrame> last;
    std::map<uint32_t, bool> dataChanged;
    for (int i = 0; i < lines; ++i) {
        const CanFrame frame = bus.nextFrame();
        const std::string line = formatFrameLine(frame);
        const QString problem = receivedFormatProblem(line);
        QVERIFY2(problem.isEmpty(), qPrintable(problem + ": " + QString::fromStdString(line)));
        // The first frame of an id has nothing to be compared with; last[] would create a default
        // frame and could report a false change.
        if (last.count(frame.id))
            dataChanged[frame.id] |= !(last[frame.id] == frame);
        last[frame.id] = frame;
        ++counts[frame.id];
    }
    std::set<char> letters;
    for (const BusTraffic::Node &node : bus.nodes()) {
        // A period of 100 ms gives 10 * 1000 / 100 = 100 frames. One frame either way is allowed,
        // as the run may end just before or after a node's turn.
        const int expected = int(seconds * 1000 / node.periodMs);
        QVERIFY2(std::abs(counts[node.frame.id] - expected) <= 1,
                 qPrintable(QStringLiteral("id %1: %2 frames, expected %3")
                                .arg(node.frame.id, 0, 16).arg(counts[node.frame.id]).arg(expected)));
        // Remote frames carry no data that could change.
        if (!node.frame.remote)
            QVERIFY2(dataChanged[node.frame.id], qPrintable(QString::number(node.frame.id, 16)));
        letters.insert(node.frame.letter());
    }
    QCOMPARE(letters, (std::set<char> {'E', 'T', 'e', 't'}));
}

void TstTraffic::countingNamesEachFrame_data()
{
    QTest::addColumn<quint64>("n");
    QTest::addColumn<QString>("line");
    QTest::addRow("first frame") << quint64(0) << "t00080000000000000000";
    // The id is the low 11 bits of n, so 0x800 gives 000 again, while the data bytes still hold
    // the full number.
    QTest::addRow("identifier wraps past 7FF") << quint64(0x800) << "t00080000000000000800";
    // The low 11 bits of CDEF are 5EF; the digit 8 after them is the length, and the data is n
    // with its highest byte first.
    QTest::addRow("all eight bytes in use") << quint64(0x0123456789ABCDEF) << "t5EF80123456789ABCDEF";
}

void TstTraffic::countingNamesEachFrame()
{
    QFETCH(quint64, n);
    QFETCH(QString, line);
    QCOMPARE(QString::fromStdString(formatFrameLine(CountingTraffic::frame(n))), line);
}

void TstTraffic::replay_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addRow("saved list loses quotes and CR LF")
        << QByteArray("\"t1230\"\r\n\"e0000012320102\"\r\n") << QByteArrayList {"t1230", "e0000012320102"};
    QTest::addRow("empty saved entry is an empty line") << QByteArray("\"\"\r\n\"t1230\"\r\n") << QByteArrayList {"", "t1230"};
    // Within quotes a line feed is content: the entry ends at a quote followed by a line end, not
    // at the first line feed.
    QTest::addRow("line feed inside a saved entry is kept")
        << QByteArray("\"\nt1230\"\r\n\"t4560\"\r\n") << QByteArrayList {"\nt1230", "t4560"};
    // The middle quote is followed by b and not by a line end, so it does not close the entry.
    QTest::addRow("quote inside a saved entry is kept") << QByteArray("\"a\"b\"\r\n") << QByteArrayList {"a\"b"};
    QTest::addRow("saved list with LF ends") << QByteArray("\"t1230\"\n\"t4560\"\n") << QByteArrayList {"t1230", "t4560"};
    QTest::addRow("last saved entry without line end") << QByteArray("\"t1230\"") << QByteArrayList {"t1230"};
    QTest::addRow("plain lines with LF") << QByteArray("t1230\nt4560\n") << QByteArrayList {"t1230", "t4560"};
    QTest::addRow("plain lines with CR") << QByteArray("t1230\rt4560\r") << QByteArrayList {"t1230", "t4560"};
    // CR LF must count as one line end; taken as two it would put an empty line after each frame.
    QTest::addRow("plain lines with CR LF") << QByteArray("t1230\r\nt4560\r\n") << QByteArrayList {"t1230", "t4560"};
    QTest::addRow("blank plain line kept") << QByteArray("t1230\n\nt4560\n") << QByteArrayList {"t1230", "", "t4560"};
    QTest::addRow("last plain line without line end") << QByteArray("t1230\nt4560") << QByteArrayList {"t1230", "t4560"};
    QTest::addRow("empty file has no lines") << QByteArray() << QByteArrayList {};
    QTest::addRow("unclosed quote is a plain line") << QByteArray("\"t1230\r\nt4560\r\n") << QByteArrayList {"\"t1230", "t4560"};
    // Read as a saved entry this would be one line holding CR LF. The carriage return rules that
    // out, so both halves are plain lines and keep their quotes.
    QTest::addRow("entry does not run past a carriage return")
        << QByteArray("\"ab\r\ncd\"\r\n") << QByteArrayList {"\"ab", "cd\""};
}

void TstTraffic::replay()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArrayList, lines);
    ReplayTraffic traffic(parseReplay(std::string_view(content.constData(), size_t(content.size()))));
    QByteArrayList got;
    // The loop ends when no value comes back. An empty line is still a value, so blank lines do
    // not stop it early.
    while (const auto line = traffic.nextLine())
        got.append(QByteArray::fromStdString(*line));
    QCOMPARE(got, lines);
}

QTEST_GUILESS_MAIN(TstTraffic)
#include "tst_traffic.moc"
