/*
 * Feeds filter texts to IdFilter::read and checks what comes back. Each test takes its rows from
 * the slot of the same name ending in _data: a row of reads() pairs a text with identifiers that
 * must be shown and hidden, a row of errors() pairs one with a fragment of the message it must be
 * refused with. Shown and hidden identifiers sit right beside the limits, so a limit off by one
 * fails.
 */
#include "bus/idfilter.h"

#include <QTest>

using namespace orvessa;

// The overview's filter text: identifiers, ranges and lists of them.
class TstIdFilter : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void errors_data();
    void errors();
};

void TstIdFilter::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<uint>>("shown");
    QTest::addColumn<QList<uint>>("hidden");
    QTest::addRow("empty shows all") << "" << QList<uint>{0, 0x7FF, 0x1FFFFFFF} << QList<uint>{};
    QTest::addRow("blanks show all") << "   " << QList<uint>{0x123} << QList<uint>{};
    // 1A00 begins with the same three digits; its being hidden shows that the whole number is
    // compared, not a prefix.
    QTest::addRow("one identifier") << "1A0" << QList<uint>{0x1A0} << QList<uint>{0x1A1, 0x19F, 0x1A00};
    QTest::addRow("lower case") << "1a0" << QList<uint>{0x1A0} << QList<uint>{0x1A1};
    QTest::addRow("range, both ends in") << "100-1FF" << QList<uint>{0x100, 0x150, 0x1FF} << QList<uint>{0xFF, 0x200};
    QTest::addRow("list with blanks") << "7E8 , 100-10F,18FEF100"
                                      << QList<uint>{0x7E8, 0x105, 0x18FEF100} << QList<uint>{0x7E9, 0x110};
    QTest::addRow("range of one") << "5-5" << QList<uint>{5} << QList<uint>{4, 6};
}

void TstIdFilter::reads()
{
    QFETCH(QString, text);
    QFETCH(QList<uint>, shown);
    QFETCH(QList<uint>, hidden);
    const Result<IdFilter> filter = IdFilter::read(text.toStdString());
    // The error is asked for only after a failed reading, since the macro may evaluate its message
    // even when the check passes.
    QVERIFY2(filter.ok(), filter.ok() ? "" : filter.error().c_str());
    for (const uint id : shown)
        QVERIFY2(filter.value().shows(id), qPrintable(QString::number(id, 16)));
    for (const uint id : hidden)
        QVERIFY2(!filter.value().shows(id), qPrintable(QString::number(id, 16)));
}

void TstIdFilter::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("says");
    QTest::addRow("not hexadecimal") << "12G" << "\"12G\" is no hexadecimal identifier";
    QTest::addRow("too many digits") << "123456789" << "more than 8 digits";
    // Eight digits pass the length limit, so it is the value that is refused: 20000000 is one
    // above 1FFFFFFF, the highest 29-bit identifier.
    QTest::addRow("above the highest identifier") << "20000000" << "above 1FFFFFFF";
    QTest::addRow("empty between commas") << "100,,200" << "missing between commas";
    QTest::addRow("trailing comma") << "100," << "missing between commas";
    QTest::addRow("range without end") << "100-" << "in the range \"100-\"";
    QTest::addRow("range running backwards") << "1FF-100" << "ends below where it starts";
    QTest::addRow("bad end of a range") << "100-XYZ" << "\"XYZ\" is no hexadecimal identifier";
}

void TstIdFilter::errors()
{
    QFETCH(QString, text);
    QFETCH(QString, says);
    const Result<IdFilter> filter = IdFilter::read(text.toStdString());
    QVERIFY(!filter.ok());
    QVERIFY2(QString::fromStdString(filter.error()).contains(says), filter.error().c_str());
}

QTEST_GUILESS_MAIN(TstIdFilter)
#include "tst_idfilter.moc"
