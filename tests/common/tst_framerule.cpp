/*
 * Reads single lines of text as frames and writes each frame back as a line. A row holds the line,
 * the verdict expected for it, the frame's fields and the line the writer makes of that frame. The
 * test hands the line to readFrameLine, stops after the verdict when there is no frame, and
 * otherwise passes the frame it got on to writeFrameLine. The written line can differ from the one
 * read: its digits are upper case, its length is at most 8 and nothing follows the data.
 */
#include "common/framerule.h"

#include <QTest>

using namespace orvessa;

class TstFrameRule : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs read() once for each row added here and pairs the two by the _data suffix, so
    // they must be renamed together.
    void read_data();
    void read();
};

void TstFrameRule::read_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<uint>("id");
    QTest::addColumn<int>("dlc");
    QTest::addColumn<QByteArray>("data"); // the bytes as hex, the writer's form of the line
    QTest::addColumn<QByteArray>("written");
    const int frame = int(LineVerdict::Frame);
    const int nine = int(LineVerdict::NineCut);
    const int shortData = int(LineVerdict::ShortData);
    const int none = int(LineVerdict::NoFrame);
    // After the letter come three identifier digits, one length digit and two digits a byte: t,
    // 123, 2, then 11 and 22.
    QTest::addRow("standard data") << QByteArray("t12321122") << frame << 0x123u << 2 << QByteArray("1122")
                                   << QByteArray("t12321122");
    QTest::addRow("lower-case digits") << QByteArray("t7ff1ab") << frame << 0x7FFu << 1 << QByteArray("AB")
                                       << QByteArray("t7FF1AB");
    QTest::addRow("extended data, 8 bytes") << QByteArray("e18FEF1008DEADBEEF00010203") << frame << 0x18FEF100u << 8
                                            << QByteArray("DEADBEEF00010203")
                                            << QByteArray("e18FEF1008DEADBEEF00010203");
    // A remote frame asks for 8 bytes but carries none, so the line ends at its length digit.
    QTest::addRow("standard remote keeps its length") << QByteArray("T1238") << frame << 0x123u << 8 << QByteArray()
                                                      << QByteArray("T1238");
    QTest::addRow("extended remote") << QByteArray("E1FFFFFFF0") << frame << 0x1FFFFFFFu << 0 << QByteArray()
                                     << QByteArray("E1FFFFFFF0");
    QTest::addRow("what follows the data is no part of the frame")
        << QByteArray("t1231AAjunk") << frame << 0x123u << 1 << QByteArray("AA") << QByteArray("t1231AA");
    // The ninth byte, 0A, is dropped; the frame then has length 8 and is written with the digit 8.
    QTest::addRow("dlc 9 taken with its first 8 bytes")
        << QByteArray("t123901020304050607080A") << nine << 0x123u << 8 << QByteArray("0102030405060708")
        << QByteArray("t12380102030405060708");
    // The 9 counts as 8 before the data is measured, so 16 digits are enough and the verdict is
    // not ShortData.
    QTest::addRow("dlc 9 with only 8 bytes is read too")
        << QByteArray("t12390102030405060708") << nine << 0x123u << 8 << QByteArray("0102030405060708")
        << QByteArray("t12380102030405060708");
    QTest::addRow("remote dlc 9") << QByteArray("T1239") << nine << 0x123u << 8 << QByteArray() << QByteArray("T1238");
    // Three bytes need six digits and the line has four. The zeros and empty texts are fillers, as
    // read() returns before it compares them.
    QTest::addRow("data shorter than the dlc") << QByteArray("t1233AABB") << shortData << 0u << 0 << QByteArray()
                                               << QByteArray();
    QTest::addRow("half a byte") << QByteArray("t1231A") << shortData << 0u << 0 << QByteArray() << QByteArray();
    QTest::addRow("no digit where a byte is") << QByteArray("t1231G0") << shortData << 0u << 0 << QByteArray()
                                              << QByteArray();
    QTest::addRow("empty line") << QByteArray() << none << 0u << 0 << QByteArray() << QByteArray();
    QTest::addRow("other letter") << QByteArray("x1230") << none << 0u << 0 << QByteArray() << QByteArray();
    QTest::addRow("no length digit") << QByteArray("t123") << none << 0u << 0 << QByteArray() << QByteArray();
    QTest::addRow("length not a digit") << QByteArray("t123A") << none << 0u << 0 << QByteArray() << QByteArray();
    QTest::addRow("identifier not hex") << QByteArray("t12G0") << none << 0u << 0 << QByteArray() << QByteArray();
    QTest::addRow("standard identifier above 7FF") << QByteArray("t8000") << none << 0u << 0 << QByteArray()
                                                   << QByteArray();
    // The identifier takes eight digits, 20000000, one more than 29 bits can hold; the last 0 is
    // the length.
    QTest::addRow("extended identifier above 1FFFFFFF") << QByteArray("e200000000") << none << 0u << 0
                                                        << QByteArray() << QByteArray();
    QTest::addRow("extended identifier cut short") << QByteArray("e1234") << none << 0u << 0 << QByteArray()
                                                   << QByteArray();
}

void TstFrameRule::read()
{
    QFETCH(QByteArray, line);
    QFETCH(int, verdict);
    QFETCH(uint, id);
    QFETCH(int, dlc);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, written);
    const LineReading reading = readFrameLine(std::string_view(line.constData(), size_t(line.size())));
    QCOMPARE(int(reading.verdict), verdict);
    if (!isFrame(reading.verdict))
        return;
    QCOMPARE(reading.frame.id, id);
    QCOMPARE(int(reading.frame.dlc), dlc);
    // For T1238 the length is 8 while the data column is empty, so comparing bytes would fail a
    // correct remote frame.
    if (!reading.frame.remote) {
        const QByteArray bytes(reinterpret_cast<const char *>(reading.frame.data.data()), dlc);
        QCOMPARE(bytes.toHex().toUpper(), data);
    }
    std::array<char, kLongestFrameLine> buffer;
    const std::string_view out = writeFrameLine(reading.frame, buffer);
    QCOMPARE(QByteArray(out.data(), qsizetype(out.size())), written);
}

// The Q_OBJECT class stands in this .cpp, so its moc output has to be included here for the test
// to link.
QTEST_GUILESS_MAIN(TstFrameRule)
#include "tst_framerule.moc"
