/*
 * Checks the signal codec from the bits up: placing a signal in a message, taking its bits out of
 * a frame and putting them in, turning bits into a raw value, and scaling between raw and physical
 * values. Decoding runs frame, bits, raw, physical; encoding runs the other way, and the round
 * trip test joins both for the signals of the sample databases. The last test decodes whole
 * frames, with multiplexing and short data. Hand-built signals go through placeSignal before their
 * bits are read or written.
 */
#include "dbc/dbcdatabase.h"
#include "dbc/signalcodec.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace orvessa;

namespace {

// Turns hex text into bytes, two digits each. The conversion to uint8_t makes a char of -1 the
// byte FF. Empty text gives an empty vector, which stands for a frame without data.
std::vector<uint8_t> bytes(const QByteArray &hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

// Builds a signal by hand. Any order text other than "intel" gives Motorola, and the fields not
// set here keep their defaults. Tests that touch frame bits still have to call placeSignal on the
// result.
DbcSignal makeSignal(const QString &order, int start, int length, bool isSigned)
{
    DbcSignal s;
    s.name = "S";
    s.startBit = start;
    s.length = length;
    s.order = order == "intel" ? ByteOrder::Intel : ByteOrder::Motorola;
    s.isSigned = isSigned;
    return s;
}

DbcDatabase load(const QStringList &names)
{
    DbcDatabase db;
    for (const QString &name : names)
        db.addFile(QDir(ORVESSA_DBC_DATA).filePath(name).toStdString());
    return db;
}

// Looks a message up and ends the whole run if it is not there, because a reference cannot report
// a missing message. The caller keeps db alive while it uses the result.
const DbcMessage &message(const DbcDatabase &db, uint32_t id, bool extended = false)
{
    const DbcMessage *m = db.find(id, extended);
    if (!m)
        qFatal("message %x not loaded", id);
    return *m;
}

// "Name=value" for each signal in force, present ones with their physical value.
QStringList readings(const DbcMessage &m, const QByteArray &hex)
{
    const std::vector<uint8_t> data = bytes(hex);
    SignalDecoder decoder;
    std::vector<SignalReading> out;
    // For an empty frame data.data() may be null; the length of 0 goes with it.
    decoder.decode(m, data.data(), data.size(), out);
    QStringList text;
    // The shortest form that reads back as the same double keeps the expected texts exact, such as
    // 0.3125. A "!" follows a value outside the signal's range, and "-" stands for a signal in
    // force whose bits did not arrive.
    for (const SignalReading &r : out)
        text << QString::fromStdString(m.signalList[r.signal].name) + "="
                    + (r.present ? QString::number(r.value, 'g', QLocale::FloatingPointShortest)
                              + (r.inRange ? "" : "!")
                                 : QString("-"));
    return text;
}

} // namespace

// The slots run in the order declared here, from single bits up to whole frames. Each _data slot
// supplies the rows for the slot it is named after.
class TestSignalCodec : public QObject {
    Q_OBJECT

private slots:
    void bitPatterns_data();
    void bitPatterns();
    void placementErrors_data();
    void placementErrors();
    void physicalValues_data();
    void physicalValues();
    void rawForPhysical_data();
    void rawForPhysical();
    void floatLimits_data();
    void floatLimits();
    void roundTripEverySignal_data();
    void roundTripEverySignal();
    void decodeFrames_data();
    void decodeFrames();
};

void TestSignalCodec::bitPatterns_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<int>("messageLength");
    QTest::addColumn<QByteArray>("data");
    // Raw values are held in a signed 64-bit integer whatever the signal's sign, so an unsigned
    // 64-bit signal of all ones is expected as -1.
    QTest::addColumn<qint64>("raw");

    QTest::addRow("intel 1 bit at bit 0") << "intel" << 0 << 1 << false << 8 << QByteArray("01") << qint64(1);
    QTest::addRow("intel 1 bit at bit 63") << "intel" << 63 << 1 << false << 8 << QByteArray("0000000000000080")
                                           << qint64(1);
    // With a single signed bit, that bit is the sign, so the values are 0 and -1.
    QTest::addRow("intel 1 bit signed set is -1") << "intel" << 5 << 1 << true << 8 << QByteArray("20") << qint64(-1);
    QTest::addRow("intel 7 bits from bit 1") << "intel" << 1 << 7 << false << 8 << QByteArray("FE") << qint64(127);
    QTest::addRow("intel 8 bits at a byte edge") << "intel" << 8 << 8 << false << 8 << QByteArray("FF5AFF")
                                                 << qint64(0x5A);
    // Intel order puts the lower bits first: the high nibble of byte 0, A, is the low half, and
    // the low nibble of byte 1, B, the high half, giving BA.
    QTest::addRow("intel 8 bits across bytes 0 and 1") << "intel" << 4 << 8 << false << 8 << QByteArray("A00B")
                                                       << qint64(0xBA);
    // Byte 1 gives 34 and the low nibble of byte 2 gives 2 on top. The 1 in byte 2 lies outside
    // the signal and must not show.
    QTest::addRow("intel 12 bits from bit 8") << "intel" << 8 << 12 << false << 8 << QByteArray("003412")
                                              << qint64(0x234);
    QTest::addRow("intel 16 bits") << "intel" << 0 << 16 << false << 8 << QByteArray("3412") << qint64(0x1234);
    QTest::addRow("intel 32 bits") << "intel" << 0 << 32 << false << 8 << QByteArray("78563412")
                                   << qint64(0x12345678);
    QTest::addRow("intel 64 bits") << "intel" << 0 << 64 << false << 8 << QByteArray("EFCDAB8967452301")
                                   << qint64(0x0123456789ABCDEF);
    QTest::addRow("intel 64 bits unsigned all ones") << "intel" << 0 << 64 << false << 8
                                                     << QByteArray("FFFFFFFFFFFFFFFF") << qint64(-1);
    QTest::addRow("intel signed 8 minimum") << "intel" << 0 << 8 << true << 8 << QByteArray("80") << qint64(-128);
    QTest::addRow("intel signed 8 maximum") << "intel" << 0 << 8 << true << 8 << QByteArray("7F") << qint64(127);
    // The F in byte 0 lies below the start bit. The twelve bits taken are 800, only the sign bit
    // set, which is -2048.
    QTest::addRow("intel signed 12 minimum across bytes") << "intel" << 4 << 12 << true << 8 << QByteArray("0F80")
                                                          << qint64(-2048);
    QTest::addRow("intel signed 12 maximum across bytes") << "intel" << 4 << 12 << true << 8 << QByteArray("F07F")
                                                          << qint64(2047);
    QTest::addRow("intel signed 32 minimum") << "intel" << 32 << 32 << true << 8 << QByteArray("0000000000000080")
                                             << qint64(std::numeric_limits<int32_t>::min());
    QTest::addRow("intel signed 64 minimum") << "intel" << 0 << 64 << true << 8 << QByteArray("0000000000000080")
                                             << std::numeric_limits<qint64>::min();
    QTest::addRow("intel signed 64 maximum") << "intel" << 0 << 64 << true << 8 << QByteArray("FFFFFFFFFFFFFF7F")
                                             << std::numeric_limits<qint64>::max();
    // Three bytes take part: the 5 of byte 7 is lowest, then 34 from byte 8, then the 2 of byte 9,
    // giving 2345.
    QTest::addRow("intel 16 bits across bytes 7 to 9 of a long frame")
        << "intel" << 60 << 16 << false << 16 << QByteArray("00000000000000503402") << qint64(0x2345);
    // Starting at bit 4, the 64 bits spread over nine bytes, one more than a 64-bit word holds.
    QTest::addRow("intel 64 bits not byte aligned in a long frame")
        << "intel" << 4 << 64 << false << 16 << QByteArray("F0FFFFFFFFFFFFFF0F") << qint64(-1);

    QTest::addRow("motorola 1 bit at bit 0") << "motorola" << 0 << 1 << false << 8 << QByteArray("01") << qint64(1);
    // Motorola order starts at the highest bit and goes down. Bits 6 to 0 of FE are 7E; bit 7 is
    // outside.
    QTest::addRow("motorola 7 bits from bit 6") << "motorola" << 6 << 7 << false << 8 << QByteArray("FE")
                                                << qint64(0x7E);
    QTest::addRow("motorola 8 bits at a byte edge") << "motorola" << 7 << 8 << false << 8 << QByteArray("5A")
                                                    << qint64(0x5A);
    // The same split as the Intel row above, but here the first nibble is the high half: A from
    // byte 0, then B from byte 1, giving AB.
    QTest::addRow("motorola 8 bits across bytes 0 and 1") << "motorola" << 3 << 8 << false << 8 << QByteArray("0AB0")
                                                          << qint64(0xAB);
    QTest::addRow("motorola 12 bits from bit 7 take byte 0 and the high nibble of byte 1")
        << "motorola" << 7 << 12 << false << 8 << QByteArray("ABCD") << qint64(0xABC);
    // Five bits come from byte 0 (10101) and seven from the top of byte 1 (0101010). Joined they
    // are 101010101010, or AAA.
    QTest::addRow("motorola 12 bits from bit 4") << "motorola" << 4 << 12 << false << 8 << QByteArray("1554")
                                                 << qint64(0xAAA);
    QTest::addRow("motorola 16 bits") << "motorola" << 7 << 16 << false << 8 << QByteArray("1234") << qint64(0x1234);
    QTest::addRow("motorola 16 bits from byte 1") << "motorola" << 15 << 16 << false << 8 << QByteArray("FF1234FF")
                                                  << qint64(0x1234);
    QTest::addRow("motorola 8 bits in the last byte") << "motorola" << 63 << 8 << false << 8
                                                      << QByteArray("00000000000000C3") << qint64(0xC3);
    QTest::addRow("motorola 32 bits") << "motorola" << 7 << 32 << false << 8 << QByteArray("12345678")
                                      << qint64(0x12345678);
    QTest::addRow("motorola 32 bits from byte 4") << "motorola" << 39 << 32 << false << 8
                                                  << QByteArray("0000000012345678") << qint64(0x12345678);
    QTest::addRow("motorola 64 bits") << "motorola" << 7 << 64 << false << 8 << QByteArray("0123456789ABCDEF")
                                      << qint64(0x0123456789ABCDEF);
    QTest::addRow("motorola signed 16 minimum") << "motorola" << 7 << 16 << true << 8 << QByteArray("8000")
                                                << qint64(-32768);
    QTest::addRow("motorola signed 16 maximum") << "motorola" << 7 << 16 << true << 8 << QByteArray("7FFF")
                                                << qint64(32767);
    // The start bit 3 is the sign bit. The low nibble 8 followed by 00 gives 800, which is -2048.
    QTest::addRow("motorola signed 12 minimum across bytes") << "motorola" << 3 << 12 << true << 8
                                                             << QByteArray("0800") << qint64(-2048);
    QTest::addRow("motorola signed 64 minimum") << "motorola" << 7 << 64 << true << 8
                                                << QByteArray("8000000000000000") << std::numeric_limits<qint64>::min();
    // Bit 56 is the lowest bit of byte 7, so the signal takes that one bit and then bits 7 to 1 of
    // byte 8: 1 and 0101010 make AA.
    QTest::addRow("motorola 8 bits across bytes 7 and 8 of a long frame")
        << "motorola" << 56 << 8 << false << 16 << QByteArray("000000000000000154") << qint64(0xAA);
}

void TestSignalCodec::bitPatterns()
{
    QFETCH(QString, order);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, isSigned);
    QFETCH(int, messageLength);
    QFETCH(QByteArray, data);
    QFETCH(qint64, raw);

    DbcSignal s = makeSignal(order, start, length, isSigned);
    // An empty result means that the signal fits the message. This comes before the first
    // extractBits, which works on a placed signal.
    QCOMPARE(placeSignal(s, messageLength), std::nullopt);
    std::vector<uint8_t> frame = bytes(data);
    // Rows may give just the leading bytes; the rest of the message is filled with zeros.
    frame.resize(size_t(messageLength), 0);
    QCOMPARE(rawFromBits(s, extractBits(s, frame.data(), frame.size())), int64_t(raw));

    // Written into the inverted frame, the signal reads back and every other bit stays inverted.
    std::vector<uint8_t> inverted = frame;
    for (uint8_t &b : inverted)
        b = uint8_t(~b);
    std::vector<uint8_t> covered(frame.size(), 0);
    // Writing all ones into a zeroed frame leaves a mask of the signal's own bits. For the Intel
    // signal of 8 bits from bit 4 it is F0 0F.
    insertBits(s, ~uint64_t(0), covered.data(), covered.size());
    insertBits(s, bitsFromRaw(s, raw), inverted.data(), inverted.size());
    QCOMPARE(rawFromBits(s, extractBits(s, inverted.data(), inverted.size())), int64_t(raw));
    for (size_t i = 0; i < frame.size(); ++i) {
        // The frame was inverted before, so each bit of the signal has to be written, zeros as
        // well as ones, to match again.
        QCOMPARE(inverted[i] & covered[i], frame[i] & covered[i]);
        // The ~ operator works on int and sets the bits above the byte, so both sides are cut back
        // to 8 bits.
        QCOMPARE(inverted[i] & ~covered[i] & 0xFF, ~frame[i] & ~covered[i] & 0xFF);
    }
    int bits = 0;
    for (uint8_t b : covered)
        bits += __builtin_popcount(b);
    // The mask comes from insertBits itself, so stray bits it wrote would be hidden from the loop
    // above. Counting the bits shows them.
    QCOMPARE(bits, length);
}

void TestSignalCodec::placementErrors_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("messageLength");

    // Bits 60 to 67 are needed, but 8 bytes end at bit 63.
    QTest::addRow("intel past the last byte") << "intel" << 60 << 8 << 8;
    QTest::addRow("intel start bit past the message") << "intel" << 16 << 1 << 2;
    // Only bits 59 to 56 remain in byte 7, so the lower four bits would need a byte 8.
    QTest::addRow("motorola past the last byte") << "motorola" << 59 << 8 << 8;
    // Bit 56 is the last one in Motorola order, which leaves 15 bits with no place.
    QTest::addRow("motorola 16 bits from bit 0 of the last byte") << "motorola" << 56 << 16 << 8;
    QTest::addRow("length 0") << "intel" << 0 << 0 << 8;
    // The message has 128 bits, so it is the width of 65 and not the room that is refused; a raw
    // value has 64 bits.
    QTest::addRow("length 65") << "intel" << 0 << 65 << 16;
}

void TestSignalCodec::placementErrors()
{
    QFETCH(QString, order);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, messageLength);
    DbcSignal s = makeSignal(order, start, length, false);
    // Only the presence of an error is checked, not what it says.
    QVERIFY(placeSignal(s, messageLength).has_value());
}

void TestSignalCodec::physicalValues_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("expected");

    // 1.5f is 3FC00000, -2.25 is C002000000000000.
    QTest::addRow("float intel, factor and offset") << 1280u << QByteArray("0000C03F0000C03F")
                                                    << QStringList {"Temperature=1.5", "Pressure=10.75"};
    // 00 00 48 43, low byte first, is the float 200. The value is kept and marked, not cut to the
    // limit. Pressure shows that a raw 0 gives the offset, 10.
    QTest::addRow("float out of range is marked") << 1280u << QByteArray("0000484300000000")
                                                  << QStringList {"Temperature=200!", "Pressure=10"};
    QTest::addRow("double intel") << 1281u << QByteArray("00000000000002C0") << QStringList {"Position=-2.25"};
    // The float is read high byte first, and the four bytes FF after it must stay unsigned:
    // 4294967295, not -1.
    QTest::addRow("float motorola next to an unsigned one")
        << 1282u << QByteArray("3FC00000FFFFFFFF") << QStringList {"Speed=1.5", "Count=4294967295"};
    QTest::addRow("double motorola, factor and offset") << 1283u << QByteArray("C002000000000000")
                                                        << QStringList {"Distance=-5.5"};
    // Four bytes carry the first float in full and nothing of the second, which is still listed,
    // but without a value.
    QTest::addRow("float beyond a short frame gives no value")
        << 1280u << QByteArray("0000C03F") << QStringList {"Temperature=1.5", "Pressure=-"};
}

void TestSignalCodec::physicalValues()
{
    QFETCH(quint32, id);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, expected);
    const DbcDatabase db = load({"floats.dbc"});
    QCOMPARE(readings(message(db, id), data), expected);
}

void TestSignalCodec::rawForPhysical_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("offset");
    // Kept as text because the limits of 64 bits do not fit a double: 9223372036854775807 would
    // round to the next power of two.
    QTest::addColumn<QString>("physical");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("raw");

    // 10.2 / 0.5 is 20.4, which goes to 20; in the next row 10.3 / 0.5 is 20.6, which goes to 21.
    QTest::addRow("rounds down to the nearest") << 8 << false << 0.5 << 0.0 << "10.2" << true << qint64(20);
    QTest::addRow("rounds up to the nearest") << 8 << false << 0.5 << 0.0 << "10.3" << true << qint64(21);
    // (-40 - -40) / 1 is 0. Dividing without taking off the offset would give a raw value below
    // zero, which does not fit.
    QTest::addRow("offset taken off first") << 8 << false << 1.0 << -40.0 << "-40" << true << qint64(0);
    QTest::addRow("unsigned maximum") << 8 << false << 0.5 << 0.0 << "127.5" << true << qint64(255);
    // 128 / 0.5 is 256, one more than 8 bits hold. The value is refused, not clamped to 255. In
    // rows that do not fit, the last column is not looked at.
    QTest::addRow("unsigned one past the maximum") << 8 << false << 0.5 << 0.0 << "128" << false << qint64(0);
    QTest::addRow("unsigned below zero") << 8 << false << 1.0 << 0.0 << "-1" << false << qint64(0);
    QTest::addRow("signed minimum") << 8 << true << 1.0 << 0.0 << "-128" << true << qint64(-128);
    QTest::addRow("signed one below the minimum") << 8 << true << 1.0 << 0.0 << "-129" << false << qint64(0);
    QTest::addRow("signed 64 maximum") << 64 << true << 1.0 << 0.0 << "9223372036854775807" << true
                                       << std::numeric_limits<qint64>::max();
    // The largest value, 2^64 - 1, has all bits set, which is -1 in the signed raw value. The next
    // row, 2^64, needs a 65th bit.
    QTest::addRow("unsigned 64 maximum") << 64 << false << 1.0 << 0.0 << "18446744073709551615" << true
                                         << qint64(-1);
    QTest::addRow("unsigned 64 one past the maximum") << 64 << false << 1.0 << 0.0 << "18446744073709551616"
                                                      << false << qint64(0);
    // strtold reads "nan" as a NaN, which has no raw value.
    QTest::addRow("no number") << 8 << false << 1.0 << 0.0 << "nan" << false << qint64(0);
}

void TestSignalCodec::rawForPhysical()
{
    QFETCH(int, length);
    QFETCH(bool, isSigned);
    QFETCH(double, factor);
    QFETCH(double, offset);
    QFETCH(QString, physical);
    QFETCH(bool, fits);
    QFETCH(qint64, raw);
    DbcSignal s = makeSignal("intel", 0, length, isSigned);
    s.factor = factor;
    s.offset = offset;
    const long double value = std::strtold(physical.toLatin1().constData(), nullptr);
    // Inside this class the plain name would find the test slot, so the function has to be named
    // with its namespace.
    const std::optional<int64_t> got = orvessa::rawForPhysical(s, value);
    QCOMPARE(got.has_value(), fits);
    if (fits)
        QCOMPARE(*got, int64_t(raw));
}

void TestSignalCodec::floatLimits_data()
{
    QTest::addColumn<bool>("isDouble");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("physicalOverLargest"); // the physical value as a multiple of the type's largest
    QTest::addColumn<bool>("fits");

    QTest::addRow("float largest") << false << 1.0 << 1.0 << true;
    QTest::addRow("float lowest") << false << 1.0 << -1.0 << true;
    QTest::addRow("float past the largest") << false << 1.0 << 2.0 << false;
    QTest::addRow("double largest") << true << 1.0 << 1.0 << true;
    // Scaling is undone before the limit applies: -0.5 times the largest double, divided by 0.5,
    // is exactly the lowest double.
    QTest::addRow("double lowest, scaled") << true << 0.5 << -0.5 << true;
    QTest::addRow("double past the largest") << true << 1.0 << 2.0 << false;
}

void TestSignalCodec::floatLimits()
{
    QFETCH(bool, isDouble);
    QFETCH(double, factor);
    QFETCH(double, physicalOverLargest);
    QFETCH(bool, fits);
    DbcSignal s = makeSignal("intel", 0, isDouble ? 64 : 32, true);
    s.type = isDouble ? ValueType::Double : ValueType::Float;
    s.factor = factor;
    const long double largest = isDouble ? std::numeric_limits<double>::max() : std::numeric_limits<float>::max();
    // Worked out in long double, so that twice the largest float reaches rawForPhysical as a
    // finite value that is too large.
    const long double physical = largest * physicalOverLargest;
    const std::optional<int64_t> raw = orvessa::rawForPhysical(s, physical);
    QCOMPARE(raw.has_value(), fits);
    // For these types the raw value holds the bits of the floating-point number, so it is checked
    // by turning it back into a physical value.
    if (fits)
        QCOMPARE(static_cast<long double>(physicalValue(s, *raw)), physical);
}

void TestSignalCodec::roundTripEverySignal_data()
{
    QTest::addColumn<QString>("file");
    // The rows come from the directory, so a database added there is tested without a change here.
    const QStringList files = QDir(ORVESSA_DBC_DATA).entryList({"*.dbc"}, QDir::Files, QDir::Name);
    // A wrong data path would give an empty list; the minimum makes that a failure.
    QVERIFY(files.size() >= 8);
    for (const QString &f : files)
        QTest::newRow(qPrintable(f)) << f;
}

// Every signal of every file: raw -> physical -> raw gives the raw value
// back, and encoding a frame changes only the signal's own bits.
void TestSignalCodec::roundTripEverySignal()
{
    QFETCH(QString, file);
    const DbcDatabase db = load({file});
    QRandomGenerator random(7);
    int checked = 0;
    for (const DbcMessage *m : db.messages()) {
        for (const DbcSignal &s : m->signalList) {
            // Shifting a 64-bit value by 64 is undefined, so the full width gets its mask
            // separately.
            const uint64_t mask = s.length == 64 ? ~uint64_t(0) : (uint64_t(1) << s.length) - 1;
            // Besides 0 and 1 these are the edges and two alternating patterns. For 8 bits, mask
            // is 255, or -1 if signed, mask >> 1 is 127, and one more is 128, or -128 if signed.
            std::vector<uint64_t> patterns {0, 1, mask, mask >> 1, (mask >> 1) + 1, 0x5555555555555555u & mask,
                                            0xAAAAAAAAAAAAAAAAu & mask};
            for (int i = 0; i < 20; ++i)
                patterns.push_back(random.generate64() & mask);
            for (uint64_t bits : patterns) {
                const int64_t raw = rawFromBits(s, bits);
                // A NaN has no way back, as rawForPhysical refuses it. The pattern mask >> 1 is
                // one for a 32-bit float: 7FFFFFFF.
                if (s.type != ValueType::Integer && std::isnan(physicalValue(s, raw)))
                    continue;
                // The way back starts from exactPhysical, since a double would lose the low bits
                // of raw values wider than 53 bits.
                const std::optional<int64_t> back = orvessa::rawForPhysical(s, exactPhysical(s, raw));
                // Names the message, the signal and the raw value in a failure, as one row covers
                // a whole file.
                const std::string what = m->name + "." + s.name + " raw " + std::to_string(raw);
                QVERIFY2(back, what.c_str());
                // A float's bits come back where the scaling changes nothing; else
                // an offset may swamp the smallest floats, and their value comes back.
                if (s.type == ValueType::Integer || (s.factor == 1 && s.offset == 0))
                    QVERIFY2(*back == raw, what.c_str());
                else
                    QVERIFY2(physicalValue(s, *back) == physicalValue(s, raw), what.c_str());

                std::vector<uint8_t> frame(size_t(m->length));
                // Random content puts both zeros and ones around the signal, so a neighbour bit
                // wrongly set or cleared shows up.
                for (uint8_t &b : frame)
                    b = uint8_t(random.generate());
                std::vector<uint8_t> before = frame;
                std::vector<uint8_t> covered(frame.size(), 0);
                insertBits(s, ~uint64_t(0), covered.data(), covered.size());
                insertBits(s, bitsFromRaw(s, *back), frame.data(), frame.size());
                QCOMPARE(extractBits(s, frame.data(), frame.size()), bitsFromRaw(s, *back));
                for (size_t i = 0; i < frame.size(); ++i)
                    QCOMPARE(frame[i] & ~covered[i] & 0xFF, before[i] & ~covered[i] & 0xFF);
                ++checked;
            }
        }
    }
    // Without this a file that yielded no signals would pass with nothing checked. The file
    // errors.dbc is allowed to yield none.
    if (file != "errors.dbc")
        QVERIFY(checked > 0);
}

void TestSignalCodec::decodeFrames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("expected");

    // Diagnostics: Service M; Subservice m1M; Level while Subservice is 3-5 or 8;
    // Battery while Service is 2 or 3; Counter always.
    const quint32 diag = 0x18FF1234;
    QTest::addRow("service 1, subservice 4 puts Level in force")
        << "extended_mux.dbc" << diag << true << QByteArray("0104C800000000FF")
        << QStringList {"Service=1", "Subservice=4", "Level=100", "Counter=255"};
    QTest::addRow("service 1, subservice 8, Level out of range")
        << "extended_mux.dbc" << diag << true << QByteArray("0108CA00000000FF")
        << QStringList {"Service=1", "Subservice=8", "Level=101!", "Counter=255"};
    QTest::addRow("service 1, subservice 6 puts no Level in force")
        << "extended_mux.dbc" << diag << true << QByteArray("0106C80000000001")
        << QStringList {"Service=1", "Subservice=6", "Counter=1"};
    // Byte 1 is 04, which would select Level, but with service 3 the Subservice is itself not in
    // force, and so neither is Level. 98 3A is 15000, read as 15.
    QTest::addRow("service 3 puts Battery in force, not the subservice")
        << "extended_mux.dbc" << diag << true << QByteArray("0304983A00000002")
        << QStringList {"Service=3", "Battery=15", "Counter=2"};
    // Subservice is in force but did not arrive, so there is no value to select Level with.
    QTest::addRow("subservice beyond the frame puts no Level in force")
        << "extended_mux.dbc" << diag << true << QByteArray("01")
        << QStringList {"Service=1", "Subservice=-", "Counter=-"};
    QTest::addRow("no data: the multiplexor has no value")
        << "extended_mux.dbc" << diag << true << QByteArray() << QStringList {"Service=-", "Counter=-"};
    // 234 is the low 11 bits of 18FF1234, so the lookup must not confuse the two kinds of
    // identifier. The empty list tells the test to expect no message.
    QTest::addRow("the same identifier as a standard frame is unknown")
        << "extended_mux.dbc" << 0x234u << false << QByteArray() << QStringList {};

    // Voltage A: bits 4-0 of byte 0 and 7-1 of byte 1; B the same from byte 2; C byte 4 and
    // the high nibble of byte 5; the bank number bits 7-5 of byte 6.
    QTest::addRow("real file, Motorola multiplexed cell voltages")
        << "gm_global_a_high_voltage_management.dbc" << 0x200u << false << QByteArray("01F41900ABC02000")
        << QStringList {"Voltage_1_1_A=0.3125", "Voltage_1_1_B=4", "Voltage_1_1_C=3.435", "Cell_Bank_Number_1=1"};
    // E0 FF, low byte first, is FFE0, which is -32 as a signed 16-bit value. The last byte, 20, is
    // the checksum of 32.
    QTest::addRow("real file, Intel signed, one out of range")
        << "tesla_powertrain.dbc" << 262u << false << QByteArray("00F00100E0FF3220")
        << QStringList {"DI_torqueDriver=-1024!", "DI_torque1Counter=7", "DI_torqueMotor=0.25", "DI_soptState=0",
                        "DI_motorRPM=-32", "DI_pedalPos=20", "DI_torque1Checksum=32"};
}

void TestSignalCodec::decodeFrames()
{
    QFETCH(QString, file);
    QFETCH(quint32, id);
    QFETCH(bool, extended);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, expected);
    const DbcDatabase db = load({file});
    const DbcMessage *m = db.find(id, extended);
    // An empty expectation means that the identifier must be unknown, so there is nothing to
    // decode.
    if (expected.isEmpty()) {
        QVERIFY(!m);
        return;
    }
    QVERIFY(m);
    QCOMPARE(readings(*m, data), expected);
}

// Supplies a main function that needs no display. The include after it brings in the code moc
// generates for the class, needed because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestSignalCodec)
#include "tst_signalcodec.moc"
