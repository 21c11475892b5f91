/*
 * Feeds hand-written and generated CAN frames to a MessageSignals and checks what it keeps: the
 * latest readings, each signal's smallest and largest value, and the frame count. Two tests
 * compare against fixed texts taken from sample databases. The third builds small databases in
 * memory and runs a plain full decode of the same frames beside MessageSignals, keeping its own
 * extremes as the reference. The two must agree to the bit until reset() clears the state.
 */
#include "dbc/dbcdatabase.h"
#include "dbc/messagesignals.h"

#include <QDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <random>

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
    // The bytes live in this local array, which lasts through the update call. Two hex digits make
    // one byte, so "0100" is a frame of two bytes.
    const QByteArray data = QByteArray::fromHex(hex);
    signals_.update(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()), decoder);
}

// "Name=text" of the signals in force in the latest frame.
QStringList shown(const MessageSignals &s, char point = '.')
{
    QStringList out;
    // r.signal indexes the message's signalList, not the list of readings, which leaves out
    // signals that the multiplexor has not put in force.
    for (const SignalReading &r : s.latest()) {
        const DbcSignal &signal = s.message().signalList[r.signal];
        out << QString::fromStdString(signal.name + "=" + readingText(signal, r, point));
    }
    return out;
}

// A double's bits, so that -0 and 0 or two NaNs tell apart and nothing is
// compared within a tolerance.
quint64 bitsOf(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestMessageSignals : public QObject {
    Q_OBJECT

private slots:
    void multiplexedFrames();
    void textOfAValue_data();
    void textOfAValue();
    void extremesAsEveryFrameDecoded_data();
    void extremesAsEveryFrameDecoded();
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

    // C8 is 200 and reads as 100 %, so the 14 (20) of the next frame is 10 %, the minimum checked
    // below. In the third frame 98 3A, low byte first, is 15000 and reads as 15 V.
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
    // Counter is in force but absent, so it is listed with an empty text. Subservice 0 does not
    // select Level, which is therefore not listed at all.
    QCOMPARE(shown(s), (QStringList {"Service=1", "Subservice=0", "Counter="}));
    QCOMPARE(s.minimum(size_t(m->signalIndex("Counter"))), 1.0);
    QCOMPARE(s.maximum(size_t(m->signalIndex("Counter"))), 10.0);
    QCOMPARE(s.frames(), uint64_t(4));

    s.reset();
    QVERIFY(!s.seen(level));
    QVERIFY(s.latest().empty());
    QCOMPARE(s.frames(), uint64_t(0));
    // A minimum of 100 shows that the 10 seen before the reset is gone.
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
    // The pointer from qPrintable lasts to the end of this statement, by which time load has built
    // its path.
    const DbcDatabase db = load(qPrintable(file));
    const DbcMessage *m = db.find(id, false);
    QVERIFY(m);
    SignalDecoder decoder;
    MessageSignals s(*m);
    feed(s, decoder, data);
    QCOMPARE(shown(s, point.at(0).toLatin1()), expected);
}

void TestMessageSignals::extremesAsEveryFrameDecoded_data()
{
    QTest::addColumn<QByteArray>("signalLines");

    QTest::addRow("Intel, unsigned and signed, offsets") << QByteArray(
        " SG_ A : 0|3@1+ (0.5,0) [0|3] \"\" X\n"
        " SG_ B : 3|12@1- (1,-7) [0|0] \"\" X\n"
        " SG_ C : 15|1@1+ (1,0) [0|0] \"\" X\n"
        " SG_ D : 16|48@1- (0.001,1000) [0|0] \"\" X\n");
    // The largest raw value now gives the minimum: in A, raw 255 is -255. C has offset -0, so that
    // raw 0 can give -0, which only a comparison of bits tells from 0.
    QTest::addRow("a negative factor turns the order round") << QByteArray(
        " SG_ A : 0|8@1+ (-1,0) [0|0] \"\" X\n"
        " SG_ B : 8|16@1- (-0.25,3) [0|0] \"\" X\n"
        " SG_ C : 24|8@1+ (-1,-0) [0|0] \"\" X\n");
    QTest::addRow("Motorola across bytes") << QByteArray(
        " SG_ A : 7|12@0+ (1,0) [0|0] \"\" X\n"
        " SG_ B : 11|13@0- (2,1) [0|0] \"\" X\n"
        " SG_ C : 39|32@0- (1,0) [0|0] \"\" X\n");
    // A double holds 53 significant bits, so neighbouring 64-bit raw values can share one physical
    // value. With factor 1e300, raw values above about 1.8e8 pass the largest double.
    QTest::addRow("64 bits, whole and scaled") << QByteArray(
        " SG_ A : 0|64@1+ (1,0) [0|0] \"\" X\n"
        " SG_ B : 0|64@1- (1e-3,5) [0|0] \"\" X\n"
        " SG_ C : 7|64@0+ (1e300,0) [0|0] \"\" X\n");
    // D covers the same bits as F and G, and N is a byte inside G, so one changed bit can move
    // several signals. Random bits also produce NaNs here.
    QTest::addRow("floats and doubles, read in full") << QByteArray(
        " SG_ F : 0|32@1- (1,0) [0|0] \"\" X\n"
        " SG_ G : 32|32@1- (-2,1) [0|0] \"\" X\n"
        " SG_ D : 0|64@1- (1,0) [0|0] \"\" X\n"
        " SG_ N : 40|8@1+ (1,0) [0|0] \"\" X\n"
        "SIG_VALTYPE_ 256 F : 1;\n"
        "SIG_VALTYPE_ 256 G : 1;\n"
        "SIG_VALTYPE_ 256 D : 2;\n");
    // A and B share byte 1, and S values 2 and 3 select neither of them.
    QTest::addRow("multiplexed") << QByteArray(
        " SG_ S M : 0|2@1+ (1,0) [0|0] \"\" X\n"
        " SG_ A m0 : 8|8@1- (0.5,0) [0|0] \"\" X\n"
        " SG_ B m1 : 8|16@1+ (-1,0) [0|0] \"\" X\n"
        " SG_ C : 56|8@1+ (1,0) [0|0] \"\" X\n");
}

// Whatever the message, the extremes, the latest readings and the latest
// value of each signal are those of decoding every frame in full, short
// frames and repeated ones included.
void TestMessageSignals::extremesAsEveryFrameDecoded()
{
    QFETCH(QByteArray, signalLines);
    QByteArray text = "BO_ 256 M: 8 X\n";
    const qsizetype types = signalLines.indexOf("SIG_VALTYPE_");
    // The value type lines are statements of their own, so a blank line sets them apart from the
    // message's signals.
    text += types < 0 ? signalLines : signalLines.left(types) + "\n" + signalLines.mid(types);
    DbcDatabase db;
    db.addBytes(text.toStdString(), "cases.dbc");
    const DbcMessage *m = db.find(256, false);
    QVERIFY(m);
    QVERIFY(m->signalList.size() >= 3);
    const size_t count = m->signalList.size();

    SignalDecoder decoder;
    MessageSignals s(*m);
    std::vector<SignalReading> expected;
    std::vector<double> low(count), high(count);
    std::vector<bool> seen(count);
    // The fixed seed gives the same frames on each run, so a failure can be repeated.
    std::mt19937 random(7);
    uint8_t data[8] = {};
    for (int frame = 0; frame < 3000; ++frame) {
        // Mostly one byte or one bit changed from the last frame, as on a
        // bus; now and then all bytes anew.
        if (frame % 4 == 0)
            for (uint8_t &b : data)
                b = uint8_t(random());
        else if (frame % 4 == 1)
            data[random() % 8] = uint8_t(random());
        else
            data[random() % 8] ^= uint8_t(1u << (random() % 8));
        // Runs of a few values, the extreme bit patterns, and short frames now and then.
        if (frame % 25 == 0)
            std::memset(data, frame % 50 == 0 ? 0xFF : 0x00, sizeof data);
        if (frame % 7 == 0)
            data[frame % 8] ^= 0x80;
        // A short frame has 0 to 7 bytes; the rest of data keeps its content for later frames.
        const size_t length = frame % 11 == 0 ? size_t(random() % 8) : 8;
        // The change to data stays although neither side sees this frame, so the next one fed can
        // differ in more than one place.
        if (frame % 13 == 0 && frame > 0)
            continue;
        s.update(data, length, decoder);
        decoder.decode(*m, data, length, expected);
        for (const SignalReading &r : expected) {
            // A NaN must not start the extremes: comparisons with it are false, so std::min would
            // keep it for good.
            if (!r.present || std::isnan(r.value))
                continue;
            if (!seen[r.signal]) {
                seen[r.signal] = true;
                low[r.signal] = high[r.signal] = r.value;
            }
            // On equal values std::min and std::max keep the earlier one. With 0 and -0 that
            // decides the bits compared below.
            low[r.signal] = std::min(low[r.signal], r.value);
            high[r.signal] = std::max(high[r.signal], r.value);
        }
        // Checking latest() only now and then lets many updates pass between two calls of it.
        if (frame % 97 == 0 || frame > 2990) {
            const std::vector<SignalReading> &latest = s.latest();
            QCOMPARE(latest.size(), expected.size());
            for (size_t k = 0; k < latest.size(); ++k) {
                QCOMPARE(latest[k].signal, expected[k].signal);
                QCOMPARE(latest[k].present, expected[k].present);
                QCOMPARE(latest[k].raw, expected[k].raw);
                QCOMPARE(bitsOf(latest[k].value), bitsOf(expected[k].value));
            }
        }
        for (size_t k = 0; k < count; ++k) {
            const auto in = std::find_if(expected.begin(), expected.end(),
                                         [&](const SignalReading &r) { return r.signal == k && r.present; });
            const std::optional<double> value = s.latestValue(k);
            QCOMPARE(value.has_value(), in != expected.end());
            // A NaN counts as a latest value although the extremes pass over it.
            if (value)
                QCOMPARE(bitsOf(*value), bitsOf(in->value));
            // The cast turns the vector<bool> proxy into the plain bool that QCOMPARE needs.
            QCOMPARE(s.seen(k), bool(seen[k]));
            if (seen[k]) {
                QCOMPARE(bitsOf(s.minimum(k)), bitsOf(low[k]));
                QCOMPARE(bitsOf(s.maximum(k)), bitsOf(high[k]));
            }
        }
    }
    s.reset();
    for (size_t k = 0; k < count; ++k) {
        QVERIFY(!s.seen(k));
        QVERIFY(!s.latestValue(k));
    }
    QVERIFY(s.latest().empty());
}

QTEST_GUILESS_MAIN(TestMessageSignals)
#include "tst_messagesignals.moc"
