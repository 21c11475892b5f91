/*
 * Feeds log texts to readLog and compares the frames, the unreadable lines and the overall error
 * with what is expected. Some texts come from the project's own writer, which tests the round
 * trip; others are written by hand to cover input from other tools, damaged lines and saved lists.
 * Frames and problems are first turned into short strings, so a table row can state its
 * expectation in readable form and a mismatch shows which field differs. The time zone is fixed
 * before the first test, because dates inside the logs are local time.
 */
#include "tests/support/logframes.h"
#include "logs/logreader.h"
#include "logs/logwriter.h"

#include <QTest>

#include <ctime>

using namespace orvessa;
using namespace orvessa::testlogs;

class TstLogReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsWhatIsWritten_data();
    void readsWhatIsWritten();
    void watchFollowsAndCallsOff_data();
    void watchFollowsAndCallsOff();
    void lines_data();
    void lines();
    void listFiles_data();
    void listFiles();
    void seconds_data();
    void seconds();
};

namespace {

// Gives time in microseconds, direction, identifier in hex, "x" for extended, "r" for remote, then
// length and data, as in "1500000 Rx 123 dlc 2 0102". The blank before the data is always written,
// so remote frames and those of length 0 end in a space, and the expected strings must too. Data
// of a remote frame are left out and so not compared.
QString describe(const FrameRecord &f)
{
    return QString::asprintf("%lld %s %X%s%s dlc %d %s", static_cast<long long>(f.timeUs),
                             f.dir == Direction::Rx ? "Rx" : "Tx", f.id, f.extended ? "x" : "", f.remote ? " r" : "",
                             int(f.dlc),
                             f.remote ? "" : QByteArray(reinterpret_cast<const char *>(f.data.data()), f.dlc).toHex().constData());
}

// `origin` is subtracted from each time, which allows comparing logs that keep only the distances
// between frames. The loop works on copies, so the caller's frames keep their times.
QStringList describeAll(const std::vector<FrameRecord> &frames, int64_t origin = 0)
{
    QStringList out;
    for (FrameRecord f : frames) {
        f.timeUs -= origin;
        out << describe(f);
    }
    return out;
}

// Joins the reported lines as "2: reason; 3: reason", numbered from 1; an empty string means that
// no line was reported.
QString problems(const LogContent &content)
{
    QStringList out;
    for (const UnreadableLine &line : content.unreadable)
        out << QString::number(line.number) + ": " + QString::fromStdString(line.reason);
    return out.join("; ");
}

} // namespace

// Berlin is one hour ahead of UTC in January, so the ASC date "Jan 1 01:00:00 1970" in the tables
// below is microsecond 0, and a frame at 1.5 is expected at 1500000. tzset makes the C library
// take up the new zone.
void TstLogReader::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TstLogReader::readsWhatIsWritten_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("relative");
    QTest::addRow("candump log") << int(LogFormat::Candump) << false;
    QTest::addRow("ASC, times from the first frame") << int(LogFormat::Asc) << true;
    QTest::addRow("CSV") << int(LogFormat::Csv) << false;
}

void TstLogReader::readsWhatIsWritten()
{
    QFETCH(int, format);
    QFETCH(bool, relative);
    const std::vector<FrameRecord> frames = mixedCapture();
    const LogContent content = readLog(testlogs::writtenLog(LogFormat(format), frames));
    QVERIFY2(content.unreadableCount == 0, qPrintable(problems(content)));
    QCOMPARE(int(*content.format), format);
    QVERIFY(content.error.empty());
    // An ASC first frame at 1767123456123456 may come back as 1767123456123000. Subtracting each
    // list's own first time starts both at 0, so the distances are still compared to the
    // microsecond.
    QCOMPARE(describeAll(content.frames, relative ? content.frames.front().timeUs : 0),
             describeAll(frames, relative ? frames.front().timeUs : 0));
    if (relative) // the date line keeps the first time to the millisecond
        QCOMPARE(content.frames.front().timeUs / 1000, frames.front().timeUs / 1000);
}

void TstLogReader::watchFollowsAndCallsOff_data()
{
    QTest::addColumn<int>("format");
    for (const LogFormat format : {LogFormat::Candump, LogFormat::Asc, LogFormat::Csv, LogFormat::Lines})
        QTest::addRow("%s", std::string(formatName(format)).c_str()) << int(format);
}

// A reading left alone tells it has read every byte; one called off ends
// with no frames at all rather than the first part of the file.
void TstLogReader::watchFollowsAndCallsOff()
{
    QFETCH(int, format);
    const std::string text = testlogs::writtenLog(LogFormat(format), mixedCapture());
    ReadWatch watch;
    const LogContent whole = readLog(text, ListOrder::ByStamps, &watch);
    QVERIFY(!whole.frames.empty());
    QCOMPARE(watch.bytesRead.load(), uint64_t(text.size()));
    // Set before the call, so the reading has to notice it by itself with no second thread or
    // timing involved. The watch is the one already used for the complete reading.
    watch.cancelled = true;
    const LogContent calledOff = readLog(text, ListOrder::ByStamps, &watch);
    QVERIFY(calledOff.frames.empty());
    QCOMPARE(calledOff.error, std::string(kReadCalledOff));
}

void TstLogReader::lines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QString>("unreadable");
    // A line without a direction counts as received. Eight identifier digits make the frame
    // extended, and "#R3" is a remote frame of length 3 without data.
    QTest::addRow("candump without directions is received")
        << QByteArray("(1.5) vcan0 123#0102\r\n(2.000001) vcan0 12345678#R3\n")
        << QStringList{"1500000 Rx 123 dlc 2 0102", "2000001 Rx 12345678x r dlc 3 "} << QString();
    QTest::addRow("candump: bad lines named, the rest read")
        << QByteArray("(1.0) can0 123#01 R\n"
                      "garbage\n"
                      "(x) can0 123#01\n"
                      "(1.1) can0 1234#01\n"
                      "(1.2) can0 800#01\n"
                      "(1.3) can0 123##0112233\n"
                      "(1.4) can0 123#010203040506070809\n"
                      "(1.5) can0 123#0 R\n"
                      "(1.6) can0 123#01 X\n"
                      "(1.7) can0 20000080#0000000000000000\n"
                      "\n"
                      "(1.8) can0 123#01.02 T\n")
        << QStringList{"1000000 Rx 123 dlc 1 01", "1800000 Tx 123 dlc 2 0102"}
        << QString("2: not (time) interface frame [R|T]; 3: the time does not read; "
                   "4: the identifier is not 3 or 8 hexadecimal digits; 5: the identifier is out of range; "
                   "6: a CAN FD frame, which the converter does not carry; 7: more than 8 data bytes; "
                   "8: the data are not pairs of hexadecimal digits; 9: the direction is not R or T; "
                   "10: an error frame");
    QTest::addRow("candump: a line over 4 KB and times running backwards")
        << QByteArray("(5.0) can0 123#01\n(" + QByteArray(5000, '9') + ") can0 123#01\n(4.0) can0 7FF# T\n")
        << QStringList{"5000000 Rx 123 dlc 1 01", "4000000 Tx 7FF dlc 0 "} << QString("2: the time does not read");
    // Headers, comments, block marks and the start event are passed over without a report, while
    // the error frame, the CAN FD frame and the one announcing 3 bytes but bringing 2 are named.
    // The "x" after the identifier makes it extended, and a remote frame without a length gets 0.
    QTest::addRow("ASC of other tools: comments, blocks, events, padding, remote without dlc")
        << QByteArray("date Thu Jan 1 01:00:00.000 am 1970\r\n"
                      "base hex  timestamps absolute\r\n"
                      "internal events logged\r\n"
                      "// version 9.0.0\r\n"
                      "Begin Triggerblock Thu Jan 1 01:00:00.000 am 1970\r\n"
                      "   0.000000 Start of measurement\r\n"
                      "   1.500000 1  123             Rx   d 2 01 02  Length = 0 BitCount = 0\r\n"
                      "   2.000000 2  1ABx            Tx   r\r\n"
                      "   2.100000 1  ErrorFrame\r\n"
                      "   2.200000 CANFD 1 Rx 123 1 0 8 8 01 02 03 04 05 06 07 08\r\n"
                      "   2.300000 1  123             Rx   d 3 01 02\r\n"
                      "End TriggerBlock\r\n")
        << QStringList{"1500000 Rx 123 dlc 2 0102", "2000000 Tx 1ABx r dlc 0 "}
        << QString("9: an error frame; 10: a CAN FD frame, which the converter does not carry; "
                   "11: the length is not 0 to 8 or bytes are missing");
    // In base dec, 291 is 0x123 and 255 is ff. Relative times add up: 0.5 and then 0.25 put the
    // second frame at 0.75 s, or 750000.
    QTest::addRow("ASC in decimal with relative times")
        << QByteArray("date Thu Jan 1 01:00:00 1970\nbase dec  timestamps relative\n"
                      "0.5 1 291 Rx d 1 255\n0.25 1 291x Tx d 0\n")
        << QStringList{"500000 Rx 123 dlc 1 ff", "750000 Tx 123x dlc 0 "} << QString();
    QTest::addRow("CSV quoted as a spreadsheet saves it")
        << QByteArray("time,dir,id,ext,rtr,dlc,b0,b1,b2,b3,b4,b5,b6,b7\n"
                      "\"3.000001\",\"Tx\",\"0x7FF\",0,0,2,0A,0B,,,,,,\n"
                      "3.1,Rx,0x800,0,0,0,,,,,,,,\n"
                      "3.2,Rx,0x1,0,0,2,0A\n")
        << QStringList{"3000001 Tx 7FF dlc 2 0a0b"} << QString("3: a field does not read; 4: data bytes are missing");
}

void TstLogReader::lines()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, frames);
    QFETCH(QString, unreadable);
    const LogContent content = readLog(file.toStdString());
    QCOMPARE(problems(content), unreadable);
    QCOMPARE(describeAll(content.frames), frames);
}

// `noFrames` counts the list entries that are not frames; these are expected in a saved list and
// are kept apart from unreadable lines. The order matters only where stamps cannot settle it.
void TstLogReader::listFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<bool>("timed");
    QTest::addColumn<bool>("bottomUp");
    QTest::addColumn<int>("noFrames");
    QTest::addColumn<QString>("error");
    const int byStamps = int(ListOrder::ByStamps);
    QTest::addRow("stamped, oldest at the top")
        << QByteArray("\"t1230   1.000000\"\r\n\"junk   1.500000\"\r\n\"t4561AA   2.250000\"\r\n") << byStamps
        << QStringList{"1000000 Rx 123 dlc 0 ", "2250000 Rx 456 dlc 1 aa"} << true << false << 1 << QString();
    // The stamps fall from top to bottom, so the list is turned round. A decimal comma reads like
    // a point. "t1233AABB" announces 3 bytes but has 2, which makes it the one entry counted as no
    // frame.
    QTest::addRow("saved with insert on top is read bottom up")
        << QByteArray("\"t4561AA   2,250000\"\r\n\"t1233AABB   1,500000\"\r\n\"t1230   1,000000\"\r\n") << byStamps
        << QStringList{"1000000 Rx 123 dlc 0 ", "2250000 Rx 456 dlc 1 aa"} << true << true << 1 << QString();
    // The step from 6.0 back to 0.1 counts as zero, so the third frame also stands at 6000000.
    // From there the distances go on: 0.1 to 0.3 adds 200000 and gives 6200000.
    QTest::addRow("stamps starting again at a reopening count no time")
        << QByteArray("\"t1230   5.000000\"\r\n\"t1240   6.000000\"\r\n\"t1250   0.100000\"\r\n\"t1260   0.300000\"\r\n")
        << byStamps
        << QStringList{"5000000 Rx 123 dlc 0 ", "6000000 Rx 124 dlc 0 ", "6000000 Rx 125 dlc 0 ",
                       "6200000 Rx 126 dlc 0 "}
        << true << false << 0 << QString();
    // With no stamps the times are 0 and the order asked for decides. "T7FF9" has to come out as a
    // remote frame whose length digit 9 is held to 8.
    QTest::addRow("without stamps, in the order asked for")
        << QByteArray("\"t1230\"\r\n\"t4560\"\r\n\"T7FF9\"\r\n") << int(ListOrder::BottomFirst)
        << QStringList{"0 Rx 7FF r dlc 8 ", "0 Rx 456 dlc 0 ", "0 Rx 123 dlc 0 "} << false << true << 0 << QString();
    QTest::addRow("a stamp of a never opened port is no time")
        << QByteArray("\"t1230   n/a\"\r\n") << byStamps << QStringList{"0 Rx 123 dlc 0 "} << false << false << 0
        << QString();
    // The entries are quoted, so the text is still taken for a saved list; "t12" is too short to
    // hold a 3-digit identifier.
    QTest::addRow("none of its lines a frame") << QByteArray("\"hello\"\r\n\"t12\"\r\n") << byStamps << QStringList{}
                                               << false << false << 2 << QString("it holds no frames");
    // Without the quotes the same kind of entry is not taken for a saved list, and `timed`,
    // `readBottomUp` and the count stay at their starting values.
    QTest::addRow("plain text is no log") << QByteArray("t1230\r\n") << byStamps << QStringList{} << true << false << 0
                                          << QString("it is none of the formats read here (candump log, ASC, CSV, saved List2)");
    // The length is given because the bytes include a NUL. They open with a parenthesis, as a
    // candump line does, and the error expected differs from the one for plain text.
    QTest::addRow("binary junk") << QByteArray("(\x00\xFF\x01", 4) << byStamps << QStringList{} << true << false << 0
                                 << QString("none of its lines could be read as a frame");
}

void TstLogReader::listFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(int, order);
    QFETCH(QStringList, frames);
    QFETCH(bool, timed);
    QFETCH(bool, bottomUp);
    QFETCH(int, noFrames);
    QFETCH(QString, error);
    const LogContent content = readLog(file.toStdString(), ListOrder(order));
    // Compared first, so when a text is refused the failure shows the reason before the missing
    // frames.
    QCOMPARE(QString::fromStdString(content.error), error);
    QCOMPARE(describeAll(content.frames), frames);
    QCOMPARE(content.timed, timed);
    QCOMPARE(content.readBottomUp, bottomUp);
    QCOMPARE(int(content.noFrameLines), noFrames);
}

void TstLogReader::seconds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<qint64>("micros");
    QTest::addRow("six decimals") << "1767123456.123456" << true << qint64(1767123456123456);
    QTest::addRow("fewer decimals") << "1.5" << true << qint64(1500000);
    // 0.0000005 s is half a microsecond, the smallest value that still rounds up to 1.
    QTest::addRow("more decimals round half up") << "0.0000005" << true << qint64(1);
    QTest::addRow("negative") << "-0.000001" << true << qint64(-1);
    QTest::addRow("whole seconds") << "7" << true << qint64(7000000);
    QTest::addRow("no digits") << "." << false << qint64(0);
    QTest::addRow("trailing junk") << "1.0s" << false << qint64(0);
    // 9999999999999 s is about 1.0e19 microseconds, more than the 9.2e18 a signed 64-bit number
    // holds, so it has to be refused rather than wrap round.
    QTest::addRow("too large") << "9999999999999.0" << false << qint64(0);
}

void TstLogReader::seconds()
{
    QFETCH(QString, text);
    QFETCH(bool, reads);
    QFETCH(qint64, micros);
    const auto value = readSeconds(text.toStdString());
    QCOMPARE(value.has_value(), reads);
    // `micros` means nothing in the rows that do not read, and there is no value to look at.
    if (reads) {
        QCOMPARE(qint64(*value), micros);
        // Writing the value as text and reading it again must give the same microsecond count,
        // including for the negative and the rounded rows.
        QCOMPARE(readSeconds(secondsText(*value)), value);
    }
}

QTEST_GUILESS_MAIN(TstLogReader)
#include "tst_logreader.moc"
