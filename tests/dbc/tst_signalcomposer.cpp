/*
 * Tests writing raw signal values into a frame's bytes, and converting a physical value into a raw
 * one, on messages loaded from DBC files. Qt Test runs a test once per row of the function named
 * after it with _data added. compose() looks the message up by identifier, hands composeFrame one
 * optional raw value per signal and compares the resulting bytes as hex; entry() asks signalEntry
 * about a single signal.
 */
#include "dbc/dbcdatabase.h"
#include "dbc/signalcomposer.h"

#include <QDir>
#include <QTest>

#include <map>

using namespace orvessa;

using RawValues = std::map<std::string, qint64>;
// The alias keeps the map's comma out of the macro, which would take it for a second argument.
Q_DECLARE_METATYPE(RawValues)

class TestSignalComposer : public QObject {
    Q_OBJECT

private slots:
    void compose_data();
    void compose();
    void entry_data();
    void entry();
};

void TestSignalComposer::compose_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<RawValues>("raws");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // Headlights 0 clears bit 0 of the first byte, FF to FE; Gear 2 puts 010 into the low three
    // bits of the second, FF to FA.
    QTest::addRow("bits of no signal keep the user's values")
        << "comments.dbc" << 0x321u << false << RawValues {{"Headlights", 0}, {"Gear", 2}}
        << QByteArray("FFFFFFFFFFFFFFFF") << QByteArray("FEFAFFFFFFFFFFFF");
    QTest::addRow("short bytes grow to the message's length with zeros")
        << "comments.dbc" << 0x321u << false << RawValues {{"Gear", 5}} << QByteArray("01")
        << QByteArray("0105000000000000");
    // Service 1 brings in Subservice, whose 4 brings in Level 100 (0x64). Battery has a value too,
    // but its 15000 is left out.
    QTest::addRow("the multiplexors' values choose what is written")
        << "extended_mux.dbc" << 0x18FF1234u << true
        << RawValues {{"Service", 1}, {"Subservice", 4}, {"Level", 100}, {"Battery", 15000}, {"Counter", 7}}
        << QByteArray("0000000000000000") << QByteArray("0104640000000007");
    // Service 3 selects Battery: 15000 is 0x3A98, stored low byte first as 98 3A. The AA in
    // Subservice's place survives.
    QTest::addRow("a subservice not in force is not written, nor what it selects")
        << "extended_mux.dbc" << 0x18FF1234u << true
        << RawValues {{"Service", 3}, {"Subservice", 4}, {"Level", 100}, {"Battery", 15000}}
        << QByteArray("00AA000000000000") << QByteArray("03AA983A00000000");
    QTest::addRow("a multiplexor given no value keeps the bytes' one")
        << "extended_mux.dbc" << 0x18FF1234u << true << RawValues {{"Battery", 1}, {"Level", 9}}
        << QByteArray("0200000000000000") << QByteArray("0200010000000000");
    // 250 and 3200 end one bit above a byte edge, giving 01F4 and 1900; 0xABC gives ABC0 and bank
    // 1 gives 20. Voltage_1_0_A's 4095 is not written.
    QTest::addRow("motorola multiplexed cell voltages")
        << "gm_global_a_high_voltage_management.dbc" << 0x200u << false
        << RawValues {{"Cell_Bank_Number_1", 1}, {"Voltage_1_0_A", 4095}, {"Voltage_1_1_A", 250},
                      {"Voltage_1_1_B", 3200}, {"Voltage_1_1_C", 0xABC}}
        << QByteArray("0000000000000000") << QByteArray("01F41900ABC02000");
}

void TestSignalComposer::compose()
{
    QFETCH(QString, file);
    QFETCH(quint32, id);
    QFETCH(bool, extended);
    QFETCH(RawValues, raws);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    DbcDatabase db;
    db.addFile(QDir(ORVESSA_DBC_DATA).filePath(file).toStdString());
    const DbcMessage *m = db.find(id, extended);
    QVERIFY(m);
    // An empty optional means no value was given, which differs from a raw 0.
    std::vector<std::optional<int64_t>> values(m->signalList.size());
    for (const auto &[name, raw] : raws) {
        const int index = m->signalIndex(name);
        // A negative index would become a huge size_t in the cast below.
        QVERIFY(index >= 0);
        values[size_t(index)] = raw;
    }
    const QByteArray start = QByteArray::fromHex(before);
    std::vector<uint8_t> bytes(start.begin(), start.end());
    composeFrame(*m, values, bytes);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex().toUpper(),
             after);
}

void TestSignalComposer::entry_data()
{
    QTest::addColumn<QString>("signalName");
    QTest::addColumn<double>("physical");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<bool>("inRange");

    QTest::addRow("in range") << "Level" << 50.0 << true << qint64(100) << true;
    QTest::addRow("rounded to the nearest step") << "Level" << 50.3 << true << qint64(101) << true;
    QTest::addRow("fits the bits, out of range") << "Level" << 101.0 << true << qint64(202) << false;
    // At a step of 0.5, 128 needs raw 256, one more than 8 bits hold. The raw column is only a
    // filler where fits is false.
    QTest::addRow("does not fit the bits") << "Level" << 128.0 << false << qint64(0) << false;
    QTest::addRow("below zero for an unsigned signal") << "Level" << -1.0 << false << qint64(0) << false;
    QTest::addRow("no range given") << "Counter" << 255.0 << true << qint64(255) << true;
}

void TestSignalComposer::entry()
{
    QFETCH(QString, signalName);
    QFETCH(double, physical);
    QFETCH(bool, fits);
    QFETCH(qint64, raw);
    QFETCH(bool, inRange);
    DbcDatabase db;
    db.addFile(QDir(ORVESSA_DBC_DATA).filePath("extended_mux.dbc").toStdString());
    const DbcMessage *m = db.find(0x18FF1234, true);
    QVERIFY(m);
    const SignalEntry e = signalEntry(m->signalList[size_t(m->signalIndex(signalName.toStdString()))], physical);
    QCOMPARE(e.raw.has_value(), fits);
    if (fits)
        QCOMPARE(*e.raw, int64_t(raw));
    QCOMPARE(e.inRange, inRange);
}

QTEST_GUILESS_MAIN(TestSignalComposer)
#include "tst_signalcomposer.moc"
