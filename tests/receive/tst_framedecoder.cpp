/*
 * Checks how received text lines become the fields of a CAN frame. Each row gives one or more
 * lines that decodeFrameLine applies in turn to the same DecodedFrame; the fields are compared
 * after the last one. The first letter sets the format and the remote flag, then come the
 * identifier digits and the dlc. A part that is missing or unreadable leaves its field as the line
 * before set it, and a line with another first character changes nothing.
 */
#include "receive/framedecoder.h"

#include <QTest>

using namespace orvessa;

class TstFrameDecoder : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
};

void TstFrameDecoder::decode_data()
{
    QTest::addColumn<QStringList>("lines"); // decoded in order into one frame
    QTest::addColumn<bool>("isFrame");      // of the last line
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rtr");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("dlc");

    QTest::addRow("standard data frame") << QStringList{"t12330A0BFF"} << true << 0 << 0 << "123" << 3;
    QTest::addRow("standard remote frame") << QStringList{"T7FF8"} << true << 0 << 1 << "7FF" << 8;
    // After e come eight identifier digits, 00000123, whose leading zeros drop out of the text,
    // then the dlc 2 and two data bytes.
    QTest::addRow("extended data frame") << QStringList{"e0000012320102"} << true << 1 << 0 << "123" << 2;
    QTest::addRow("extended remote frame") << QStringList{"E1FFFFFFF5"} << true << 1 << 1 << "1FFFFFFF" << 5;
    QTest::addRow("lower-case identifier digits") << QStringList{"t7ff0"} << true << 0 << 0 << "7FF" << 0;
    QTest::addRow("identifier zero") << QStringList{"e000000000"} << true << 1 << 0 << "0" << 0;
    QTest::addRow("all 32 identifier bits") << QStringList{"eFFFFFFFF0"} << true << 1 << 0 << "FFFFFFFF" << 0;
    QTest::addRow("x12345 is no frame") << QStringList{"x12345"} << false << 0 << 0 << "" << 0;
    QTest::addRow("line feed first is no frame") << QStringList{"\nt1230"} << false << 0 << 0 << "" << 0;
    QTest::addRow("empty line is no frame") << QStringList{""} << false << 0 << 0 << "" << 0;
    QTest::addRow("no frame changes nothing") << QStringList{"T1235", "x7FF1"} << false << 0 << 1 << "123" << 5;
    // The G spoils the identifier, so 123 stays, yet the digit after it is still read and turns
    // the dlc from 0 to 1.
    QTest::addRow("bad identifier digit keeps the identifier")
        << QStringList{"t1230", "t12G1"} << true << 0 << 0 << "123" << 1;
    // In t12 only two digits are left to read: they replace the identifier with 12, while the dlc
    // keeps the 1 from t12G1.
    QTest::addRow("short line reads fewer digits, keeps dlc")
        << QStringList{"t1230", "t12G1", "t12"} << true << 0 << 0 << "12" << 1;
    QTest::addRow("lone letter keeps identifier and dlc")
        << QStringList{"T12330A0BFF", "t"} << true << 0 << 0 << "123" << 3;
    QTest::addRow("lone letter sets format and remote flag") << QStringList{"t1237", "E"} << true << 1 << 1 << "123" << 7;
    QTest::addRow("dlc that is no digit is kept") << QStringList{"t1235", "t456X"} << true << 0 << 0 << "456" << 5;
    QTest::addRow("lone letter as the first line leaves the identifier empty")
        << QStringList{"e"} << true << 1 << 0 << "" << 0;
    QTest::addRow("short extended line takes what there is") << QStringList{"e7ff"} << true << 1 << 0 << "7FF" << 0;
}

void TstFrameDecoder::decode()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, isFrame);
    QFETCH(int, format);
    QFETCH(int, rtr);
    QFETCH(QString, id);
    QFETCH(int, dlc);
    // One frame takes all lines of a row; a new one for each line would lose the values carried
    // over.
    DecodedFrame frame;
    bool last = false;
    for (const QString &line : lines)
        last = decodeFrameLine(line.toStdString(), frame);
    QCOMPARE(last, isFrame);
    QCOMPARE(frame.frameFormat, int16_t(format));
    QCOMPARE(frame.rtrFlag, int16_t(rtr));
    QCOMPARE(QString::fromStdString(frame.idText), id);
    QCOMPARE(frame.dlc, int16_t(dlc));
}

QTEST_GUILESS_MAIN(TstFrameDecoder)
#include "tst_framedecoder.moc"
