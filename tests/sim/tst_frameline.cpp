/*
 * Table-driven tests for turning frames into lines, lines into frames, and a byte stream into
 * lines. Each test slot runs once per row of its _data partner, which fills the columns that the
 * slot fetches by name. Formatting is checked twice, against the expected text and by
 * receivedFormatProblem(). Parsing is checked by formatting an accepted frame again, so the parse
 * rows also depend on formatFrameLine().
 */
#include "receivedformat.h"
#include "sim/frameline.h"

#include <QTest>

using namespace orvessa::sim;

// The test table stores its cells by metatype, so CanFrame must be declared before a column can
// hold one.
Q_DECLARE_METATYPE(orvessa::sim::CanFrame)

class TstFrameLine : public QObject {
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void parse_data();
    void parse();
    void splitter_data();
    void splitter();
};

namespace {

// Derives both flags from the letter: 'e' and 'E' are extended, upper case is remote. Identifier
// and DLC go in unchecked, so rows can hand the formatter values out of range.
CanFrame frame(char letter, uint32_t id, uint8_t dlc, std::array<uint8_t, 8> data = {})
{
    CanFrame f;
    f.extended = letter == 'e' || letter == 'E';
    f.remote = letter == 'T' || letter == 'E';
    f.id = id;
    f.dlc = dlc;
    f.data = data;
    return f;
}

} // namespace

void TstFrameLine::format_data()
{
    QTest::addColumn<CanFrame>("frame");
    QTest::addColumn<QString>("line");
    QTest::addRow("standard data frame") << frame('t', 0x123, 3, {0x0A, 0x0B, 0xFF}) << "t12330A0BFF";
    QTest::addRow("data frame of length 0 ends after the DLC") << frame('t', 0x100, 0) << "t1000";
    QTest::addRow("standard identifier padded to 3 digits") << frame('t', 0x5, 1, {0x7}) << "t005107";
    // The three bytes are set on purpose: they must not reach the line, while the DLC of 8 must.
    QTest::addRow("remote frame carries no data") << frame('T', 0x7FF, 8, {1, 2, 3}) << "T7FF8";
    QTest::addRow("extended identifier padded to 8 digits") << frame('e', 0x123, 2, {0x01, 0x02}) << "e0000012320102";
    QTest::addRow("extended remote with the largest identifier") << frame('E', 0x1FFFFFFF, 0) << "E1FFFFFFF0";
    QTest::addRow("full 8 data bytes") << frame('e', 0x18FEF100, 8, {0xDE, 0xAD, 0xBE, 0xEF, 0, 1, 2, 3})
                                       << "e18FEF1008DEADBEEF00010203";
    // 0x923 & 0x7FF leaves 0x123, so the line reads as identifier 123 with DLC 0.
    QTest::addRow("standard identifier beyond 11 bits is masked") << frame('t', 0x923, 0) << "t1230";
    // The cap covers the DLC digit and the data alike: 12 becomes the digit 8, followed by 8 bytes
    // and not 12.
    QTest::addRow("DLC above 8 is capped") << frame('t', 0x1, 12, {1, 2, 3, 4, 5, 6, 7, 8})
                                           << "t00180102030405060708";
}

void TstFrameLine::format()
{
    QFETCH(CanFrame, frame);
    QFETCH(QString, line);
    const std::string formatted = formatFrameLine(frame);
    QCOMPARE(QString::fromStdString(formatted), line);
    // The comparison above is only as good as the row, so the text must also pass the format
    // check. A row with a wrong expected line fails here even if the formatter agrees with it.
    const QString problem = receivedFormatProblem(formatted);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TstFrameLine::parse_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isFrame");
    QTest::addColumn<uint>("id");
    QTest::addColumn<int>("dlc");
    QTest::addRow("fields as the program opens the send window") << "t0000" << true << 0u << 0;
    QTest::addRow("standard data with two bytes") << "t12321122" << true << 0x123u << 2;
    QTest::addRow("remote frame of length 8") << "T7FF8" << true << 0x7FFu << 8;
    QTest::addRow("extended data frame") << "e00000123105" << true << 0x123u << 1;
    QTest::addRow("extended remote, largest identifier") << "E1FFFFFFF0" << true << 0x1FFFFFFFu << 0;
    QTest::addRow("lower-case digits") << "t7ff1ab" << true << 0x7FFu << 1;
    // From here on the lines must be refused. Their identifier and DLC cells are fillers, since
    // parse() returns before it compares them.
    QTest::addRow("empty line") << "" << false << 0u << 0;
    QTest::addRow("unknown letter") << "x12345" << false << 0u << 0;
    QTest::addRow("letter only") << "t" << false << 0u << 0;
    QTest::addRow("remote frame without DLC") << "T7FF" << false << 0u << 0;
    // The letter T takes data digits out of the question, so only the DLC can make this line and
    // the next one fail.
    QTest::addRow("DLC 9") << "T1239" << false << 0u << 0;
    QTest::addRow("DLC no digit") << "T123A" << false << 0u << 0;
    // Just one above the limit and otherwise well formed: identifier 800, DLC 0. The extended row
    // below does the same with 20000000.
    QTest::addRow("standard identifier above 7FF") << "t8000" << false << 0u << 0;
    QTest::addRow("extended identifier above 1FFFFFFF") << "e200000000" << false << 0u << 0;
    QTest::addRow("identifier with a non-hex digit") << "t12G0" << false << 0u << 0;
    QTest::addRow("data byte missing") << "t1232AA" << false << 0u << 0;
    QTest::addRow("data byte too many") << "t1231AABB" << false << 0u << 0;
    QTest::addRow("data on a remote frame") << "T1231AA" << false << 0u << 0;
    QTest::addRow("data with a non-hex digit") << "t1231GA" << false << 0u << 0;
    QTest::addRow("blank in front") << " t1230" << false << 0u << 0;
    QTest::addRow("blank behind") << "t1230 " << false << 0u << 0;
}

void TstFrameLine::parse()
{
    QFETCH(QString, line);
    QFETCH(bool, isFrame);
    QFETCH(uint, id);
    QFETCH(int, dlc);
    const auto parsed = parseFrameLine(line.toStdString());
    QCOMPARE(parsed.has_value(), isFrame);
    // A result that differs from isFrame has already ended the test, so an empty one here is an
    // expected refusal.
    if (!parsed)
        return;
    QCOMPARE(parsed->id, id);
    QCOMPARE(int(parsed->dlc), dlc);
    // The formatter writes upper-case hex digits, so "t7ff1ab" must come back as "t7FF1AB". The
    // letter is put back as it was, because its case tells data from remote frames.
    QString canonical = line.toUpper();
    canonical[0] = line[0];
    QCOMPARE(QString::fromStdString(formatFrameLine(*parsed)), canonical);
}

void TstFrameLine::splitter_data()
{
    // Each chunk is handed over in one feed() call. The expected lines come without their carriage
    // returns.
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addRow("line split over chunks") << QByteArrayList {"t1", "23", "0\r"} << QByteArrayList {"t1230"};
    QTest::addRow("two lines in one chunk") << QByteArrayList {"t1230\rt4560\r"} << QByteArrayList {"t1230", "t4560"};
    QTest::addRow("carriage return alone gives an empty line") << QByteArrayList {"\r"} << QByteArrayList {""};
    QTest::addRow("unfinished line is held back") << QByteArrayList {"t1230\rt45"} << QByteArrayList {"t1230"};
    // No carriage return comes until the third chunk, so the splitter has to go on discarding
    // across calls and start afresh right behind it.
    QTest::addRow("overlong line is dropped, the next one kept")
        << QByteArrayList {QByteArray(40, 'x'), QByteArray(40, 'y'), "\rt1230\r"} << QByteArrayList {"t1230"};
    // The limit counts the characters before the carriage return, so exactly kMaxLine of them
    // still pass.
    QTest::addRow("line of the longest length kept")
        << QByteArrayList {QByteArray(int(LineSplitter::kMaxLine), 'z') + "\r"}
        << QByteArrayList {QByteArray(int(LineSplitter::kMaxLine), 'z')};
}

void TstFrameLine::splitter()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArrayList, lines);
    LineSplitter splitter;
    QByteArrayList got;
    for (const QByteArray &chunk : chunks) {
        // The callback copies each line into a QByteArray, so the collected lines do not depend on
        // how long the view stays valid.
        splitter.feed(std::string_view(chunk.constData(), size_t(chunk.size())),
                      [&](std::string_view line) { got.append(QByteArray(line.data(), qsizetype(line.size()))); });
    }
    QCOMPARE(got, lines);
}

QTEST_GUILESS_MAIN(TstFrameLine)
#include "tst_frameline.moc"
