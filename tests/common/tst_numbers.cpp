/*
 * Checks the conversions between text and numbers, decimal and hexadecimal, lenient and strict.
 * Tables of examples pin down which texts are accepted and what they read as. The faster or
 * fixed-width routines are compared with a slower or independent one (readHex, std::to_chars, Qt)
 * over exhaustive or seeded random input. The last test repeats a few readings under a locale with
 * a decimal comma and restores the process settings before it judges them.
 */
#include "common/decimal.h"
#include "common/hex.h"
#include "common/numbers.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRandomGenerator64>
#include <QTemporaryDir>
#include <QTest>

#include <charconv>
#include <clocale>
#include <iterator>
#include <limits>
#include <vector>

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
    void hexPairAgreesWithReadHex();
    void fixedWidthHexAgreesWithReadHex();
    void decimalAgreesWithToChars();
    void hexTextAgreesWithQt();
    void lenientHex_data();
    void lenientHex();
    void readingsIgnoreTheLocale();
};

// The lenient reading has no way to fail: it drops blanks, takes the longest number at the start
// and gives 0 when there is none.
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
    // An e without digits is not part of the number, so the reading falls back to the 4 before it.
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
    // The lenient reading makes 12 of such a text; the strict one allows blanks only at the ends.
    QTest::addRow("blank inside fails") << "1 2" << false << 0.0;
    QTest::addRow("negative") << "-3" << true << -3.0;
    QTest::addRow("fraction") << "2.5" << true << 2.5;
    QTest::addRow("exponent") << "1E2" << true << 100.0;
    QTest::addRow("incomplete exponent fails") << "1e" << false << 0.0;
    QTest::addRow("lone sign fails") << "-" << false << 0.0;
    // The two ends of the range differ: a number too large is refused, while one too small to
    // represent is accepted as 0.
    QTest::addRow("beyond a double fails") << "1e400" << false << 0.0;
    QTest::addRow("below a double reads 0") << "-1e-400" << true << 0.0;
    // About 1.23e-308, below the smallest normal double but not 0. The exponent must be judged
    // together with the digits before it.
    QTest::addRow("many digits before a small exponent") << "123456789e-316" << true << 123456789e-316;
}

void TstNumbers::strict()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto reading = strictReading(text.toStdString());
    // QCOMPARE leaves the function on a mismatch, so the value below is read only when there is
    // one.
    QCOMPARE(reading.has_value(), ok);
    if (ok)
        QCOMPARE(*reading, value);
}

void TstNumbers::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qlonglong>("value");
    // A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0. Rounding
    // halves up would turn the first into 3.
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
    // The word cannot be mistaken for a result, as i and l are not hexadecimal digits.
    QTest::addColumn<QString>("normalised"); // "fail" when the read fails
    QTest::addRow("lower case") << "7ff" << "7FF";
    QTest::addRow("leading zeros") << "000007FF" << "7FF";
    QTest::addRow("zero") << "000" << "0";
    QTest::addRow("highest") << "FFFFFFFF" << "FFFFFFFF";
    QTest::addRow("empty fails") << "" << "fail";
    QTest::addRow("non-digit fails") << "12G" << "fail";
    // The limit is on digits, not on the value: this text stands for 1 but is one digit too long,
    // while 000007FF with its eight digits passes.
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

// Every pair of bytes, so no character is left to chance.
void TstNumbers::hexPairAgreesWithReadHex()
{
    for (int high = 0; high < 256; ++high) {
        for (int low = 0; low < 256; ++low) {
            const char pair[2] = {char(high), char(low)};
            const auto read = readHex(std::string_view(pair, 2));
            // A pair gives 0 to 255, so -1 is free to mean that one of the two is not a digit.
            // QFAIL is used to name the bytes, which may not be printable.
            if (readHexPair(pair[0], pair[1]) != (read ? int(*read) : -1))
                QFAIL(qPrintable(QString("bytes %1 %2").arg(high).arg(low)));
        }
    }
}

// The identifier widths, over random texts mostly of digits in either case.
void TstNumbers::fixedWidthHexAgreesWithReadHex()
{
    QRandomGenerator random(38);
    for (int i = 0; i < 100'000; ++i) {
        char text[8];
        // One character in 16 is an arbitrary byte. About six in ten of the eight-character texts
        // get none, so both good and refused texts come up often.
        for (char &c : text)
            c = random.bounded(16) ? "0123456789abcdefABCDEF"[random.bounded(22)] : char(random.bounded(256));
        // The text has no terminating zero; the width alone says where each reading ends.
        QCOMPARE(readHexDigits<3>(text), readHex(std::string_view(text, 3)));
        QCOMPARE(readHexDigits<8>(text), readHex(std::string_view(text, 8)));
    }
}

// Every power of ten and its neighbours, the ends of the ranges, and random values.
void TstNumbers::decimalAgreesWithToChars()
{
    std::vector<uint64_t> values = {0, std::numeric_limits<uint64_t>::max(), uint64_t(std::numeric_limits<int64_t>::min())};
    // The bound keeps ten * 10 within 64 bits, both in the body and in the step of the loop.
    for (uint64_t ten = 1; ten <= std::numeric_limits<uint64_t>::max() / 10; ten *= 10)
        values.insert(values.end(), {ten - 1, ten, ten + 1, ten * 10 - 1});
    QRandomGenerator64 random(10);
    // The random shift spreads the values over all lengths; unshifted ones would nearly all have
    // 19 or 20 digits.
    for (int i = 0; i < 100'000; ++i)
        values.push_back(random.generate() >> random.bounded(64));
    for (const uint64_t value : values) {
        char text[24], expected[24];
        char *const end = std::end(text);
        // The digits are written backwards from the end of the buffer, and the returned pointer is
        // their start. The longest texts have 20 characters, so 24 are enough.
        const char *const begin = writeDecimal(value, end);
        const char *const expectedEnd = std::to_chars(expected, std::end(expected), value).ptr;
        QCOMPARE(std::string_view(begin, size_t(end - begin)), std::string_view(expected, size_t(expectedEnd - expected)));
        // Each bit pattern is tried as a signed number along with its negation, 5 as 5 and -5.
        // Negating while still unsigned is defined for the lowest int64_t too, which maps to
        // itself.
        for (const int64_t signedValue : {int64_t(value), int64_t(0 - value)}) {
            const char *const begin = writeSignedDecimal(signedValue, end);
            const std::string_view signedDigits(begin, size_t(end - begin));
            const char *const expectedEnd = std::to_chars(expected, std::end(expected), signedValue).ptr;
            QCOMPARE(signedDigits, std::string_view(expected, size_t(expectedEnd - expected)));
        }
    }
}

// Every digit in every place, each count of digits, and random values.
void TstNumbers::hexTextAgreesWithQt()
{
    std::vector<uint32_t> values = {0, 0xFFFFFFFF};
    for (int shift = 0; shift < 32; shift += 4) {
        for (uint32_t digit = 1; digit < 16; ++digit)
            values.push_back(digit << shift);
        // The neighbours of each power of 16, where the count of digits changes: at shift 8 these
        // are FF with two digits and 101 with three.
        values.insert(values.end(), {(1u << shift) - 1, (1u << shift) + 1});
    }
    QRandomGenerator random(32);
    for (int i = 0; i < 100'000; ++i)
        values.push_back(random.generate() >> random.bounded(32));
    for (const uint32_t value : values)
        QCOMPARE(QString::fromStdString(toHex(value)), QString::number(value, 16).toUpper());
}

void TstNumbers::lenientHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qulonglong>("value");
    QTest::addRow("empty") << "" << 0ULL;
    // Reading ends at the Z for good; the 9 after it is not picked up.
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

// The program runs in the user's locale (Qt sets it at start-up); a locale
// with a decimal comma must not change what "2.5" reads as.
void TstNumbers::readingsIgnoreTheLocale()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = "de_DE.UTF-8";
    QProcess localedef;
    localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", dir.filePath(name)});
    // Covers a tool that is absent, too slow or failing. The test is then skipped, since it would
    // show nothing without such a locale.
    if (!localedef.waitForFinished(60000) || localedef.exitCode() != 0)
        QSKIP("no locale with a decimal comma can be built here (localedef and the locale sources are missing)");
    // The C library looks for compiled locales in this folder, so nothing has to be installed on
    // the system.
    qputenv("LOCPATH", dir.path().toLocal8Bit());
    // Copied into a string because the next setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    QVERIFY(std::setlocale(LC_NUMERIC, name.toLatin1().constData()));
    // Makes sure the comma is really in force; otherwise the readings below would pass without
    // testing anything.
    QCOMPARE(std::localeconv()->decimal_point, std::string(","));

    // All readings are taken before any is compared. A failing QCOMPARE returns at once and would
    // leave the comma locale set for whatever runs next.
    const auto strict = strictReading("2.5");
    // A reading that followed the locale would stop at the point or refuse the text, so it could
    // not arrive at 3.
    const auto whole = strictWholeNumber("2.6");
    const double lenient = lenientReading("0.7");
    const bool commaRefused = !strictReading("2,5");
    std::setlocale(LC_NUMERIC, previous.c_str());
    qunsetenv("LOCPATH");

    QCOMPARE(strict, std::optional<double>(2.5));
    QCOMPARE(whole, std::optional<int64_t>(3));
    QCOMPARE(lenient, 0.7);
    QVERIFY(commaRefused);
}

QTEST_GUILESS_MAIN(TstNumbers)
#include "tst_numbers.moc"
