/*
 * Checks readBusFrame with one table of lines that are frames and one of lines that are not. Qt
 * Test fills a table through the method ending in _data, then runs its namesake once per row. In
 * the accepted lines the first letter gives the kind: t and T take three identifier digits, e and
 * E take eight, and the capitals are remote. A length digit follows, then two hexadecimal digits
 * per data byte.
 */
#include "bus/busframe.h"

#include <QTest>

using namespace orvessa;

// What the overview counts as a frame, whatever the main window's filter does.
class TstBusFrame : public QObject {
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
    void noFrames_data();
    void noFrames();
};

void TstBusFrame::frames_data()
{
    // Column names and types must match the QFETCH calls in frames(), or the test aborts at run
    // time.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<uint>("id");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<int>("dlc");
    QTest::addColumn<QByteArray>("data");
    QTest::addRow("standard data") << QByteArray("t1A03112233") << 0x1A0u << false << false << 3 << QByteArray("\x11\x22\x33");
    QTest::addRow("standard, lower-case hex") << QByteArray("t7ff2abcd") << 0x7FFu << false << false << 2 << QByteArray("\xAB\xCD");
    QTest::addRow("dlc 0") << QByteArray("t0000") << 0u << false << false << 0 << QByteArray();
    QTest::addRow("extended data") << QByteArray("e1FFFFFFF1AA") << 0x1FFFFFFFu << true << false << 1 << QByteArray("\xAA");
    // The final 8 is the length digit: dlc stays 8 while the size is 0.
    QTest::addRow("standard remote carries no bytes") << QByteArray("T1238") << 0x123u << false << true << 8 << QByteArray();
    QTest::addRow("extended remote") << QByteArray("E000001004") << 0x100u << true << true << 4 << QByteArray();
    // dlc is reported as written, 9, although the size stops at 8.
    QTest::addRow("dlc 9 counts its first 8 bytes")
        << QByteArray("t12390102030405060708") << 0x123u << false << false << 9
        << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08");
    QTest::addRow("trailing characters are not looked at") << QByteArray("t1231FFzz") << 0x123u << false << false << 1 << QByteArray("\xFF");
}

void TstBusFrame::frames()
{
    QFETCH(QByteArray, line);
    QFETCH(uint, id);
    QFETCH(bool, extended);
    QFETCH(bool, remote);
    QFETCH(int, dlc);
    QFETCH(QByteArray, data);
    const auto frame = readBusFrame(std::string_view(line.constData(), size_t(line.size())));
    // A failed QVERIFY leaves the method, so the lines below never look into an empty result.
    QVERIFY(frame);
    QCOMPARE(frame->id, id);
    QCOMPARE(frame->extended, extended);
    QCOMPARE(frame->remote, remote);
    QCOMPARE(int(frame->dlc), dlc);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(frame->data.data()), frame->size), data);
}

void TstBusFrame::noFrames_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("unknown letter") << QByteArray("x1231AA");
    QTest::addRow("letter alone") << QByteArray("t");
    QTest::addRow("identifier too short") << QByteArray("t12");
    QTest::addRow("no length digit") << QByteArray("t123");
    QTest::addRow("identifier not hexadecimal") << QByteArray("t1G31AA");
    // 800 is the first value past the limit, as 20000000 is in the next row.
    QTest::addRow("standard identifier above 7FF") << QByteArray("t8001AA");
    QTest::addRow("extended identifier above 1FFFFFFF") << QByteArray("e200000001AA");
    // A would do as a hexadecimal digit, but not as a length.
    QTest::addRow("length not a digit") << QByteArray("t123A");
    QTest::addRow("data shorter than its dlc") << QByteArray("t1232AA");
    QTest::addRow("data digit not hexadecimal") << QByteArray("t1231AG");
    // Fourteen digits make seven bytes, one short of the eight that dlc 9 needs.
    QTest::addRow("dlc 9 with fewer than 8 bytes") << QByteArray("t1239AABBCCDDEEFF00");
    // Six characters follow the letter, where the identifier alone needs eight.
    QTest::addRow("extended identifier of 3 digits") << QByteArray("e1231AA");
}

void TstBusFrame::noFrames()
{
    QFETCH(QByteArray, line);
    QVERIFY(!readBusFrame(std::string_view(line.constData(), size_t(line.size()))));
}

QTEST_GUILESS_MAIN(TstBusFrame)
#include "tst_busframe.moc"
