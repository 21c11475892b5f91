#include "common/hex.h"
#include "common/numbers.h"

#include <QTest>

using namespace orvessa;

class TstNumbers : public QObject {
    Q_OBJECT
private slots:
    void lenient_data();
    void lenient();
    void strict_data();
    void strict();
    void wholeNumber_data();
    void wholeNumber();
    void hex_data();
    void hex();
    void lenientHex_data();
    void lenientHex();
};

void TstNumbers::lenient_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addRow("empty reads 0") << "" << 0.0;
    QTest::addRow("plain digit") << "1" << 1.0;
    QTest::addRow("blanks ignored inside") << " 1 2 " << 12.0;
    QTest::addRow("stops at garbage") << "12abc" << 12.0;
    QTest::addRow("no number reads 0") << "abc" << 0.0;
    QTest::addRow("sign and fraction") << "-2.5x" << -2.5;
    QTest::addRow("exponent") << "1e3" << 1000.0;
    QTest::addRow("dangling exponent ignored") << "4e" << 4.0;
    QTest::addRow("lone point reads 0") << "." << 0.0;
}

void TstNumbers::lenient()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(lenientReading(text.toStdString()), value);
}

void TstNumbers::strict_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::addRow("digits") << "500" << true << 500.0;
    QTest::addRow("blanks around allowed") << "  7 " << true << 7.0;
    QTest::addRow("empty fails") << "" << false << 0.0;
    QTest::addRow("only blanks fail") << "   " << false << 0.0;
    QTest::addRow("trailing garbage fails") << "12a" << false << 0.0;
    QTest::addRow("blank inside fails") << "1 2" << false << 0.0;
    QTest::addRow("negative") << "-3" << true << -3.0;
    QTest::addRow("fraction") << "2.5" << true << 2.5;
    QTest::addRow("exponent") << "1E2" << true << 100.0;
    QTest::addRow("incomplete exponent fails") << "1e" << false << 0.0;
    QTest::addRow("lone sign fails") << "-" << false << 0.0;
}

void TstNumbers::strict()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto reading = strictReading(text.toStdString());
    QCOMPARE(reading.has_value(), ok);
    if (ok)
        QCOMPARE(*reading, value);
}

void TstNumbers::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qlonglong>("value");
    QTest::addRow("half to even down") << "2.5" << true << 2LL;
    QTest::addRow("half to even up") << "3.5" << true << 4LL;
    QTest::addRow("negative half") << "-0.5" << true << 0LL;
    QTest::addRow("above half") << "2.51" << true << 3LL;
    QTest::addRow("too large fails") << "1e30" << false << 0LL;
    QTest::addRow("garbage fails") << "x" << false << 0LL;
}

void TstNumbers::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qlonglong, value);
    const auto reading = strictWholeNumber(text.toStdString());
    QCOMPARE(reading.has_value(), ok);
    if (ok)
        QCOMPARE(qlonglong(*reading), value);
}

void TstNumbers::hex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalised"); // "fail" when the read fails
    QTest::addRow("lower case") << "7ff" << "7FF";
    QTest::addRow("leading zeros") << "000007FF" << "7FF";
    QTest::addRow("zero") << "000" << "0";
    QTest::addRow("highest") << "FFFFFFFF" << "FFFFFFFF";
    QTest::addRow("empty fails") << "" << "fail";
    QTest::addRow("non-digit fails") << "12G" << "fail";
    QTest::addRow("nine digits fail") << "000000001" << "fail";
    QTest::addRow("blank fails") << " 1" << "fail";
}

void TstNumbers::hex()
{
    QFETCH(QString, text);
    QFETCH(QString, normalised);
    const auto out = normaliseHex(text.toStdString());
    QCOMPARE(out ? QString::fromStdString(*out) : QString("fail"), normalised);
}

void TstNumbers::lenientHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qulonglong>("value");
    QTest::addRow("empty") << "" << 0ULL;
    QTest::addRow("stops at non-digit") << "1fZ9" << 0x1FULL;
    QTest::addRow("starts with non-digit") << "x12" << 0ULL;
    QTest::addRow("eight digits") << "FFFFFFFF" << 0xFFFFFFFFULL;
}

void TstNumbers::lenientHex()
{
    QFETCH(QString, text);
    QFETCH(qulonglong, value);
    QCOMPARE(qulonglong(lenientHexReading(text.toStdString())), value);
}

QTEST_GUILESS_MAIN(TstNumbers)
#include "tst_numbers.moc"
