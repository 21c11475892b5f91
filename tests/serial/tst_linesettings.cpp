/*
 * Checks the reading of port settings given as text in the order baud, parity, data bits, stop
 * bits. Accepted texts are read and formatted again, which shows both the parsed values and the
 * normal form. Refused texts must give an error that points at the faulty part.
 */
#include "serial/linesettings.h"

#include <QTest>

using namespace orvessa;

class TstLineSettings : public QObject {
    Q_OBJECT
private slots:
    void readsAndFormats_data();
    void readsAndFormats();
    void refuses_data();
    void refuses();
};

void TstLineSettings::readsAndFormats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("formatted");
    QTest::addRow("default") << "921600,N,8,1" << "921600,N,8,1";
    // Blanks around a field are dropped and the parity letter becomes upper case, so different
    // spellings end in one form.
    QTest::addRow("lower-case parity, blanks around fields") << " 9600 , e , 7 , 2 " << "9600,E,7,2";
    QTest::addRow("one and a half stop bits, mark parity") << "115200,M,5,1.5" << "115200,M,5,1.5";
    QTest::addRow("odd and space parity") << "300,o,6,1" << "300,O,6,1";
    QTest::addRow("space parity") << "1,S,8,2" << "1,S,8,2";
    // This is 2^31 - 1, the top of a signed 32-bit number; one more is refused in the other table.
    QTest::addRow("largest baud") << "2147483647,N,8,1" << "2147483647,N,8,1";
    QTest::addRow("leading zeros of the baud") << "009600,N,8,1" << "9600,N,8,1";
}

void TstLineSettings::readsAndFormats()
{
    QFETCH(QString, text);
    QFETCH(QString, formatted);
    const Result<LineSettings> reading = readLineSettings(text.toStdString());
    QVERIFY2(reading.ok(), reading.ok() ? "" : reading.error().c_str());
    QCOMPARE(QString::fromStdString(formatLineSettings(reading.value())), formatted);
}

void TstLineSettings::refuses_data()
{
    QTest::addColumn<QString>("text");
    // The expected text need only occur somewhere in the message, so the rest of the wording may
    // change. A quoted value shows that the message repeats what was typed.
    QTest::addColumn<QString>("named"); // what the error must point at
    QTest::addRow("empty") << "" << "four fields";
    QTest::addRow("three fields") << "9600,N,8" << "four fields";
    QTest::addRow("five fields") << "9600,N,8,1,1" << "four fields";
    QTest::addRow("baud not a number") << "fast,N,8,1" << "\"fast\"";
    QTest::addRow("baud zero") << "0,N,8,1" << "\"0\"";
    QTest::addRow("baud negative") << "-9600,N,8,1" << "\"-9600\"";
    QTest::addRow("baud with a fraction") << "9600.5,N,8,1" << "\"9600.5\"";
    QTest::addRow("baud beyond 32 bits") << "2147483648,N,8,1" << "\"2147483648\"";
    // An empty field has no value to quote, so the message has to name the field instead.
    QTest::addRow("baud empty") << ",N,8,1" << "baud rate";
    QTest::addRow("parity unknown") << "9600,X,8,1" << "\"X\"";
    QTest::addRow("parity two letters") << "9600,NO,8,1" << "\"NO\"";
    QTest::addRow("data bits 4") << "9600,N,4,1" << "\"4\"";
    QTest::addRow("data bits 9") << "9600,N,9,1" << "\"9\"";
    QTest::addRow("stop bits 3") << "9600,N,8,3" << "\"3\"";
    // Equal to 1 as a number yet refused: the spelling counts, not the value.
    QTest::addRow("stop bits 1.0") << "9600,N,8,1.0" << "\"1.0\"";
}

void TstLineSettings::refuses()
{
    QFETCH(QString, text);
    QFETCH(QString, named);
    const Result<LineSettings> reading = readLineSettings(text.toStdString());
    QVERIFY(!reading.ok());
    QVERIFY2(QString::fromStdString(reading.error()).contains(named), reading.error().c_str());
}

QTEST_GUILESS_MAIN(TstLineSettings)
#include "tst_linesettings.moc"
