/*
 * Compares the output of LogWriter byte for byte with fixed text. One capture goes through
 * startFile() and writeFrame() in each of four formats, appending to a single string. Further
 * tests start a second file with the same writer and write raw lines with and without a stamp. The
 * time zone is pinned before any of them runs.
 */
#include "tests/support/logframes.h"
#include "logs/logwriter.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

using namespace orvessa;
using namespace orvessa::testlogs;

class TstLogWriter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void formats_data();
    void formats();
    void ascStartsAgainInEachFile();
    void lines_data();
    void lines();
};

void TstLogWriter::initTestCase()
{
    // The ASC date is local time; pinned so the expected text holds everywhere.
    qputenv("TZ", "UTC");
    // Makes the C library take up the new TZ now; POSIX does not oblige localtime_r() to look at
    // it again.
    tzset();
}

void TstLogWriter::formats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("expected");
    // Standard identifiers are padded to three digits and extended ones to eight, which is the one
    // mark of the kind: 0x42 as an extended identifier must come out as 00000042. A remote frame
    // with DLC 0 is a bare "R", without a digit.
    QTest::addRow("candump log with directions") << int(LogFormat::Candump)
        << QByteArray("(1767123456.123456) can0 123#11223344 R\n"
                      "(1767123456.123457) can0 7FF#DEADBEEF00010AFF T\n"
                      "(1767123456.124456) can0 001# R\n"
                      "(1767123456.373456) can0 18FEF100#ABCDEF R\n"
                      "(1767123456.373457) can0 1FFFFFFF#5A T\n"
                      "(1767123457.123455) can0 456#R R\n"
                      "(1767123457.123456) can0 0AB#R8 T\n"
                      "(1767127056.123456) can0 00000042#R2 R\n"
                      "(1767127056.123463) can0 12345678#R T\n");
    // Here identifiers are not padded and a closing "x" marks the extended ones. Times count from
    // the first frame, so 1767127056.123456 less 1767123456.123456 reads 3600.000000; the date
    // line holds that first time, to the millisecond.
    QTest::addRow("ASC with its header") << int(LogFormat::Asc)
        << QByteArray("date Tue Dec 30 19:37:36.123 2025\n"
                      "base hex  timestamps absolute\n"
                      "no internal events logged\n"
                      "0.000000 1  123  Rx   d 4 11 22 33 44\n"
                      "0.000001 1  7FF  Tx   d 8 DE AD BE EF 00 01 0A FF\n"
                      "0.001000 1  1  Rx   d 0\n"
                      "0.250000 1  18FEF100x  Rx   d 3 AB CD EF\n"
                      "0.250001 1  1FFFFFFFx  Tx   d 1 5A\n"
                      "0.999999 1  456  Rx   r 0\n"
                      "1.000000 1  AB  Tx   r 8\n"
                      "3600.000000 1  42x  Rx   r 2\n"
                      "3600.000007 1  12345678x  Tx   r 0\n");
    // Rows keep their eight byte columns: DLC 4 gives four values and four empty places. A remote
    // frame with DLC 8 still has all eight empty.
    QTest::addRow("CSV, bytes empty beyond the dlc") << int(LogFormat::Csv)
        << QByteArray("time,dir,id,ext,rtr,dlc,b0,b1,b2,b3,b4,b5,b6,b7\r\n"
                      "1767123456.123456,Rx,0x123,0,0,4,11,22,33,44,,,,\r\n"
                      "1767123456.123457,Tx,0x7FF,0,0,8,DE,AD,BE,EF,00,01,0A,FF\r\n"
                      "1767123456.124456,Rx,0x1,0,0,0,,,,,,,,\r\n"
                      "1767123456.373456,Rx,0x18FEF100,1,0,3,AB,CD,EF,,,,,\r\n"
                      "1767123456.373457,Tx,0x1FFFFFFF,1,0,1,5A,,,,,,,\r\n"
                      "1767123457.123455,Rx,0x456,0,1,0,,,,,,,,\r\n"
                      "1767123457.123456,Tx,0xAB,0,1,8,,,,,,,,\r\n"
                      "1767127056.123456,Rx,0x42,1,1,2,,,,,,,,\r\n"
                      "1767127056.123463,Tx,0x12345678,1,1,0,,,,,,,,\r\n");
    // Small letters are data frames and capitals remote ones, t or T standard, e or E extended.
    // "E000000422" is E, identifier 00000042, DLC 2. Neither time nor direction is kept.
    QTest::addRow("frames as saved List2 lines") << int(LogFormat::Lines)
        << QByteArray("\"t123411223344\"\r\n\"t7FF8DEADBEEF00010AFF\"\r\n\"t0010\"\r\n\"e18FEF1003ABCDEF\"\r\n"
                      "\"e1FFFFFFF15A\"\r\n\"T4560\"\r\n\"T0AB8\"\r\n\"E000000422\"\r\n\"E123456780\"\r\n");
}

void TstLogWriter::formats()
{
    QFETCH(int, format);
    QFETCH(QByteArray, expected);
    LogWriter writer(static_cast<LogFormat>(format));
    std::string out;
    writer.startFile(out);
    for (const FrameRecord &frame : mixedCapture())
        writer.writeFrame(frame, out);
    QCOMPARE(QByteArray::fromStdString(out), expected);
}

void TstLogWriter::ascStartsAgainInEachFile()
{
    LogWriter writer(LogFormat::Asc);
    std::string first;
    std::string second;
    writer.startFile(first);
    writer.writeFrame(record(1'000'000'500'000'000, Direction::Rx, 0x100, false, false, 0), first);
    // The second start must forget the first file's origin. If it were kept, the frame would read
    // 1500.000000, the seconds between the two captures, instead of 0.000000.
    writer.startFile(second);
    writer.writeFrame(record(1'000'002'000'000'000, Direction::Rx, 0x100, false, false, 0), second);
    QCOMPARE(QByteArray::fromStdString(second),
             QByteArray("date Sun Sep 9 02:20:00.000 2001\nbase hex  timestamps absolute\nno internal events logged\n"
                        "0.000000 1  100  Rx   d 0\n"));
}

void TstLogWriter::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("stamp");
    QTest::addColumn<QByteArray>("expected");
    // A quote inside the line is neither doubled nor escaped. Without a stamp the three blanks
    // before it are left out too.
    QTest::addRow("line as it came") << QByteArray("t1230\"x") << QByteArray() << QByteArray("\"t1230\"x\"\r\n");
    QTest::addRow("with its stamp") << QByteArray("t1230") << QByteArray("12.000001")
                                    << QByteArray("\"t1230   12.000001\"\r\n");
    QTest::addRow("bytes of every value") << QByteArray("\x01\xFF\n", 3) << QByteArray()
                                          << QByteArray("\"\x01\xFF\n\"\r\n", 7);
}

void TstLogWriter::lines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, stamp);
    QFETCH(QByteArray, expected);
    LogWriter writer(LogFormat::Lines);
    std::string out;
    // No startFile() comes first, so the expected text is the line alone.
    writer.writeLine(line.toStdString(), stamp.toStdString(), out);
    QCOMPARE(QByteArray::fromStdString(out), expected);
}

QTEST_GUILESS_MAIN(TstLogWriter)
#include "tst_logwriter.moc"
