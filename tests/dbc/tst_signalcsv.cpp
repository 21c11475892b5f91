/*
 * Tests turning received and sent frames into CSV rows of decoded signals, and printing
 * microsecond times as seconds. rows() loads the small database above the tests, passes one frame
 * to SignalCsvWriter and compares both the appended text and the returned row count. seconds()
 * checks appendSeconds alone, at the ends of its range and below zero.
 */
#include "dbc/signalcsv.h"

#include <QDir>
#include <QTest>

#include <limits>

using namespace orvessa;

namespace {

// Two messages of a standard and an extended identifier, a 64-bit raw
// signal, a scaled one, units that need quoting.
const char *kDbc = "BO_ 485 Engine: 8 E\n"
                   " SG_ Speed : 0|16@1+ (0.1,0) [0|0] \"km/h\" E\n"
                   " SG_ Temp : 16|8@1- (1,-40) [0|0] \"deg, \\\"C\\\"\" E\n"
                   " SG_ Flag : 24|1@1+ (1,0) [0|0] \"\" E\n"
                   "BO_ 2566853172 Wide: 8 E\n"
                   " SG_ Raw : 0|64@1+ (1,0) [0|0] \"\" E\n"
                   "BO_ 486 Muxed: 8 E\n"
                   " SG_ Sel M : 0|8@1+ (1,0) [0|0] \"\" E\n"
                   " SG_ A m1 : 8|8@1+ (0.5,0) [0|0] \"V\" E\n"
                   " SG_ B m2 : 8|8@1- (1,0) [0|0] \"A\" E\n";

// Without a dlc the length is the number of hex bytes, so "E803D601" gives 4. Rows pass one where
// the bytes cannot tell it, such as a remote frame of length 8 without data.
SignalFrame frame(int64_t timeUs, bool sent, uint32_t id, bool extended, const QByteArray &hex, int dlc = -1)
{
    SignalFrame f;
    f.timeUs = timeUs;
    f.sent = sent;
    f.id = id;
    f.extended = extended;
    const QByteArray data = QByteArray::fromHex(hex);
    std::copy(data.begin(), data.begin() + std::min<qsizetype>(data.size(), 8), f.data.begin());
    f.dlc = dlc >= 0 ? dlc : int(data.size());
    return f;
}

} // namespace

// Stands outside the unnamed namespace because the macro specializes a global Qt template, and
// before the first use of the type in a test column.
Q_DECLARE_METATYPE(SignalFrame)

class TestSignalCsv : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rows_data();
    void rows();
    void seconds_data();
    void seconds();
};

void TestSignalCsv::initTestCase()
{
    // Runs once before the other tests; the rows compared later do not contain this header.
    QCOMPARE(SignalCsvWriter::kHeader, std::string_view("time,dir,id,message,signal,value,unit\r\n"));
}

void TestSignalCsv::rows_data()
{
    QTest::addColumn<SignalFrame>("input");
    QTest::addColumn<QString>("expected");

    // E803 is 1000 low byte first, times 0.1 is 100. D6 is -42 as a signed byte, and the offset of
    // -40 makes it -82.
    QTest::addRow("every signal, scaled and quoted")
        << frame(1767123456123456, false, 0x1E5, false, "E803D601")
        << "1767123456.123456,Rx,0x1E5,Engine,Speed,100,km/h\r\n"
           "1767123456.123456,Rx,0x1E5,Engine,Temp,-82,\"deg, \"\"C\"\"\"\r\n"
           "1767123456.123456,Rx,0x1E5,Engine,Flag,1,\r\n";
    QTest::addRow("full precision of a scaled value")
        << frame(5, true, 0x1E5, false, "0300", 2) << "0.000005,Tx,0x1E5,Engine,Speed,0.30000000000000004,km/h\r\n";
    // Three bytes hold bits 0 to 23, so Flag at bit 24 is left out. Temp is 0x28, 40 less 40.
    QTest::addRow("signals beyond the length give no row")
        << frame(0, false, 0x1E5, false, "0A0028") << "0.000000,Rx,0x1E5,Engine,Speed,1,km/h\r\n"
                                                       "0.000000,Rx,0x1E5,Engine,Temp,0,\"deg, \"\"C\"\"\"\r\n";
    QTest::addRow("64 bits exactly")
        << frame(1000000, false, 0x18FF1234, true, "FFFFFFFFFFFFFFFF")
        << "1.000000,Rx,0x18FF1234,Wide,Raw,18446744073709551615,\r\n";
    // The raw value is 2^63 + 1, which a double would round, so the last digit shows that it
    // stayed an integer.
    QTest::addRow("length digit 9 decodes 8 bytes")
        << frame(0, false, 0x18FF1234, true, "0100000000000080", 9)
        << "0.000000,Rx,0x18FF1234,Wide,Raw,9223372036854775809,\r\n";
    // Sel 2 puts B in force, whose FF reads as -1; A shares the same byte but gets no row.
    QTest::addRow("multiplexed: the signals in force")
        << frame(0, false, 0x1E6, false, "02FF") << "0.000000,Rx,0x1E6,Muxed,Sel,2,\r\n"
                                                     "0.000000,Rx,0x1E6,Muxed,B,-1,A\r\n";
    QTest::addRow("an extended identifier of a standard message is unknown")
        << frame(0, false, 0x1E5, true, "E803D601") << "";
    SignalFrame remote = frame(0, false, 0x1E5, false, "", 8);
    remote.remote = true;
    QTest::addRow("remote frames give no row") << remote << "";
}

void TestSignalCsv::rows()
{
    QFETCH(SignalFrame, input);
    QFETCH(QString, expected);
    DbcDatabase db;
    QVERIFY(db.addBytes(kDbc, "csv.dbc").errors.empty());
    SignalCsvWriter writer(db);
    std::string out;
    const size_t rows = writer.appendRows(input, out);
    QCOMPARE(QString::fromStdString(out), expected);
    // Counting line ends gives the rows because no expected field contains a line break itself.
    QCOMPARE(int(rows), int(expected.count("\r\n")));
}

void TestSignalCsv::seconds_data()
{
    QTest::addColumn<qint64>("timeUs");
    QTest::addColumn<QString>("text");
    QTest::addRow("zero") << qint64(0) << "0.000000";
    QTest::addRow("one microsecond") << qint64(1) << "0.000001";
    QTest::addRow("a second less one microsecond") << qint64(999999) << "0.999999";
    // Whole seconds and remainder are both negative here, yet the sign may appear only once.
    QTest::addRow("before the epoch") << qint64(-1500000) << "-1.500000";
    QTest::addRow("the largest") << std::numeric_limits<qint64>::max() << "9223372036854.775807";
}

void TestSignalCsv::seconds()
{
    QFETCH(qint64, timeUs);
    QFETCH(QString, text);
    std::string out;
    appendSeconds(out, timeUs);
    QCOMPARE(QString::fromStdString(out), text);
}

QTEST_GUILESS_MAIN(TestSignalCsv)
#include "tst_signalcsv.moc"
