#include "dbc/dbcdatabase.h"
#include "dbc/messagesignals.h"

#include <QDir>
#include <QTest>

using namespace orvessa;

namespace {

DbcDatabase load(const char *file)
{
    DbcDatabase db;
    db.addFile(QDir(ORVESSA_DBC_DATA).filePath(file).toStdString());
    return db;
}

void feed(MessageSignals &signals_, SignalDecoder &decoder, const QByteArray &hex)
{
    const QByteArray data = QByteArray::fromHex(hex);
    signals_.update(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()), decoder);
}

// "Name=text" of the signals in force in the latest frame.
QStringList shown(const MessageSignals &s, char point = '.')
{
    QStringList out;
    for (const SignalReading &r : s.latest()) {
        const DbcSignal &signal = s.message().signalList[r.signal];
        out << QString::fromStdString(signal.name + "=" + readingText(signal, r, point));
    }
    return out;
}

} // namespace

class TestMessageSignals : public QObject {
    Q_OBJECT

private slots:
    void multiplexedFrames();
    void textOfAValue_data();
    void textOfAValue();
};

// Level is in force for subservices 3-5 and 8, Battery for services 2-3.
void TestMessageSignals::multiplexedFrames()
{
    const DbcDatabase db = load("extended_mux.dbc");
    const DbcMessage *m = db.find(0x18FF1234, true);
    QVERIFY(m);
    SignalDecoder decoder;
    MessageSignals s(*m);
    const size_t level = size_t(m->signalIndex("Level"));
    const size_t battery = size_t(m->signalIndex("Battery"));

    feed(s, decoder, "0104C8000000000A");
    QCOMPARE(shown(s), (QStringList {"Service=1", "Subservice=4", "Level=100 %", "Counter=10"}));
    feed(s, decoder, "0103140000000001");
    feed(s, decoder, "0302983A00000002");
    QCOMPARE(shown(s), (QStringList {"Service=3", "Battery=15 V", "Counter=2"}));
    // Level was not in force in the last frame, but keeps what was seen of it.
    QVERIFY(s.seen(level));
    QCOMPARE(s.minimum(level), 10.0);
    QCOMPARE(s.maximum(level), 100.0);
    QCOMPARE(s.minimum(battery), 15.0);
    QCOMPARE(s.maximum(battery), 15.0);

    // A short frame: the counter's byte did not arrive, and counts for nothing.
    feed(s, decoder, "0100");
    QCOMPARE(shown(s), (QStringList {"Service=1", "Subservice=0", "Counter="}));
    QCOMPARE(s.minimum(size_t(m->signalIndex("Counter"))), 1.0);
    QCOMPARE(s.maximum(size_t(m->signalIndex("Counter"))), 10.0);
    QCOMPARE(s.frames(), uint64_t(4));

    s.reset();
    QVERIFY(!s.seen(level));
    QVERIFY(s.latest().empty());
    QCOMPARE(s.frames(), uint64_t(0));
    feed(s, decoder, "0105C80000000000");
    QCOMPARE(s.minimum(level), 100.0);
}

void TestMessageSignals::textOfAValue_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QStringList>("expected");

    QTest::addRow("value table texts") << "comments.dbc" << 0x321u << QByteArray("0103") << "."
                                       << QStringList {"Headlights=On", "Gear=D"};
    QTest::addRow("no text for the raw value: the number") << "comments.dbc" << 0x321u << QByteArray("0005") << "."
                                                           << QStringList {"Headlights=Off", "Gear=5"};
    QTest::addRow("unit after the value, the given decimal point")
        << "floats.dbc" << 0x500u << QByteArray("0000C03F0000C03F") << ","
        << QStringList {"Temperature=1,5 degC", "Pressure=10,75 kPa"};
}

void TestMessageSignals::textOfAValue()
{
    QFETCH(QString, file);
    QFETCH(quint32, id);
    QFETCH(QByteArray, data);
    QFETCH(QString, point);
    QFETCH(QStringList, expected);
    const DbcDatabase db = load(qPrintable(file));
    const DbcMessage *m = db.find(id, false);
    QVERIFY(m);
    SignalDecoder decoder;
    MessageSignals s(*m);
    feed(s, decoder, data);
    QCOMPARE(shown(s, point.at(0).toLatin1()), expected);
}

QTEST_GUILESS_MAIN(TestMessageSignals)
#include "tst_messagesignals.moc"
