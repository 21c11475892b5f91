/*
 * Tests the rules for the twelve transmit fields at three moments: when a key is pressed, when
 * text is entered as a whole, and when a field is left. Fields go by index: 0 is the id, 1 the
 * mode, 2 the rtr flag, 3 the dlc and 4 to 11 the data bytes. Leaving a field yields a change that
 * names the field to rewrite, its new text and sometimes a new length limit for the id. Filling
 * with zeros depends on a ZeroPad whose fill() has been called first.
 */
#include "transmit/fieldrules.h"

#include <QTest>

using namespace orvessa;

class TstFieldRules : public QObject {
    Q_OBJECT
private slots:
    void keyFilter_data();
    void keyFilter();
    void typedText();
    void leaving_data();
    void leaving();
    void unfilledZeroPadFillsNothing();
};

// Each row gives a field index and one typed character. The allowed set depends on the field: hex
// digits for id and data, 0 or 1 for mode and rtr, 0 to 8 for dlc.
void TstFieldRules::keyFilter_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("passed"); // empty: refused with a beep
    QTest::addRow("id: a becomes A") << 0 << "a" << "A";
    QTest::addRow("id: f becomes F") << 0 << "f" << "F";
    QTest::addRow("id: digit 9") << 0 << "9" << "9";
    QTest::addRow("id: F") << 0 << "F" << "F";
    QTest::addRow("id: G refused") << 0 << "G" << "";
    QTest::addRow("id: g refused") << 0 << "g" << "";
    QTest::addRow("data: a becomes A") << 4 << "a" << "A";
    QTest::addRow("data: blank refused") << 11 << " " << "";
    QTest::addRow("mode: 1") << 1 << "1" << "1";
    QTest::addRow("mode: 2 refused") << 1 << "2" << "";
    QTest::addRow("rtr: 0") << 2 << "0" << "0";
    QTest::addRow("rtr: 2 refused") << 2 << "2" << "";
    QTest::addRow("rtr: a refused") << 2 << "a" << "";
    QTest::addRow("dlc: 8") << 3 << "8" << "8";
    QTest::addRow("dlc: 9 refused") << 3 << "9" << "";
    QTest::addRow("dlc: A refused") << 3 << "A" << "";
    // Editing keys must get through even where the field takes nothing but digits, or the user
    // could not correct an entry.
    QTest::addRow("backspace passes everywhere") << 3 << "\b" << "\b";
    QTest::addRow("enter passes everywhere") << 1 << "\r" << "\r";
    QTest::addRow("escape refused") << 0 << "\x1b" << "";
    QTest::addRow("control-v refused") << 4 << "\x16" << "";
    QTest::addRow("non-ascii letter refused") << 0 << "\u00e4" << "";
    // U+FF11 is a digit to Unicode but not to the wire format, so a general "is it a digit" test
    // would wrongly let it in.
    QTest::addRow("fullwidth digit refused") << 3 << "\uff11" << "";
}

void TstFieldRules::keyFilter()
{
    QFETCH(int, index);
    QFETCH(QString, typed);
    QFETCH(QString, passed);
    // 0 is what filterKey() answers for a refused key. The empty case is tested first because
    // front() needs at least one element.
    const char32_t expected = passed.isEmpty() ? 0 : passed.toUcs4().front();
    QCOMPARE(uint(filterKey(index, typed.toUcs4().front())), uint(expected));
}

void TstFieldRules::typedText()
{
    // g and the emoji are dropped and the rest is kept, so one bad character does not discard the
    // whole text. The emoji takes two UTF-16 units, and neither may leave a trace.
    const TypedText several = filterTyped(0, "ag1\U0001F600b");
    QCOMPARE(several.text, QString("A1B"));
    QVERIFY(several.refused);
    const TypedText clean = filterTyped(4, "c");
    QCOMPARE(clean.text, QString("C"));
    // Changing c to C does not count as a refusal.
    QVERIFY(!clean.refused);
}

// index is the field being left and field the one that is rewritten. They differ when the mode is
// left, because that reshapes the id.
void TstFieldRules::leaving_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("own"); // the left field's text, for fields 2 to 11
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength"); // -1: unchanged

    QTest::addRow("empty id, standard") << 0 << "" << "0" << "" << 0 << "000" << -1;
    QTest::addRow("empty id, extended") << 0 << "" << "1" << "" << 0 << "00000000" << -1;
    QTest::addRow("standard FFF limited") << 0 << "FFF" << "0" << "" << 0 << "7FF" << -1;
    // 800 is the first value above the standard limit, as 20000000 is for extended ids; the 7FF
    // and 1FFFFFFF rows hold the other side of each limit.
    QTest::addRow("standard 800 limited") << 0 << "800" << "0" << "" << 0 << "7FF" << -1;
    QTest::addRow("standard 7FF stays") << 0 << "7FF" << "0" << "" << 0 << "7FF" << -1;
    QTest::addRow("standard 7FE stays") << 0 << "7FE" << "0" << "" << 0 << "7FE" << -1;
    QTest::addRow("standard 12 filled") << 0 << "12" << "0" << "" << 0 << "012" << -1;
    QTest::addRow("empty mode counts as standard") << 0 << "FFF" << "" << "" << 0 << "7FF" << -1;
    QTest::addRow("extended 20000000 limited") << 0 << "20000000" << "1" << "" << 0 << "1FFFFFFF" << -1;
    QTest::addRow("extended FFFFFFFF limited") << 0 << "FFFFFFFF" << "1" << "" << 0 << "1FFFFFFF" << -1;
    QTest::addRow("extended 1FFFFFFF stays") << 0 << "1FFFFFFF" << "1" << "" << 0 << "1FFFFFFF" << -1;
    QTest::addRow("extended 1FFFFFFE stays") << 0 << "1FFFFFFE" << "1" << "" << 0 << "1FFFFFFE" << -1;
    QTest::addRow("extended 1FFFFFF0 stays") << 0 << "1FFFFFF0" << "1" << "" << 0 << "1FFFFFF0" << -1;
    QTest::addRow("extended FFFF filled") << 0 << "FFFF" << "1" << "" << 0 << "0000FFFF" << -1;
    QTest::addRow("extended 123 filled") << 0 << "123" << "1" << "" << 0 << "00000123" << -1;
    QTest::addRow("extended 7 digits gain one zero") << 0 << "1234567" << "1" << "" << 0 << "01234567" << -1;
    // Mode 5 is neither standard nor extended, so the id is neither limited nor filled.
    QTest::addRow("mode 5 leaves the id alone") << 0 << "FFFF" << "5" << "" << 0 << "FFFF" << -1;
    // The number read is 8, which is within the limit, so the text is not replaced. It is then
    // filled as text, and the Z stays.
    QTest::addRow("pasted non-hex id reads its hex start") << 0 << "8Z" << "0" << "" << 0 << "08Z" << -1;

    QTest::addRow("mode 1 widens the id") << 1 << "123" << "1" << "" << 0 << "00000123" << 8;
    // Cutting keeps the rightmost three digits, so an id that was widened with zeros gets its old
    // text back.
    QTest::addRow("mode 0 cuts the id") << 1 << "00000123" << "0" << "" << 0 << "123" << 3;
    // The result FFF is above 7FF: leaving the mode changes the width alone. The limit is applied
    // when the id field itself is left.
    QTest::addRow("mode 0 cuts without limiting") << 1 << "1FFFFFFF" << "0" << "" << 0 << "FFF" << 3;
    QTest::addRow("mode 0 fills a short id") << 1 << "5" << "0" << "" << 0 << "005" << 3;
    QTest::addRow("empty mode reshapes to standard") << 1 << "00000ABC" << "" << "" << 0 << "ABC" << 3;

    QTest::addRow("empty rtr becomes 0") << 2 << "000" << "0" << "" << 2 << "0" << -1;
    QTest::addRow("rtr 1 stays") << 2 << "000" << "0" << "1" << 2 << "1" << -1;
    QTest::addRow("empty dlc becomes 0") << 3 << "000" << "0" << "" << 3 << "0" << -1;
    QTest::addRow("data A becomes 0A") << 4 << "000" << "0" << "A" << 4 << "0A" << -1;
    QTest::addRow("empty data becomes 00") << 11 << "000" << "0" << "" << 11 << "00" << -1;
    QTest::addRow("data BC stays") << 7 << "000" << "0" << "BC" << 7 << "BC" << -1;
}

void TstFieldRules::leaving()
{
    QFETCH(int, index);
    QFETCH(QString, id);
    QFETCH(QString, mode);
    QFETCH(QString, own);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(int, maxLength);

    FieldTexts fields = {"000", "0", "0", "0", "00", "00", "00", "00", "00", "00", "00", "00"};
    fields[kIdField] = id.toStdString();
    fields[kModeField] = mode.toStdString();
    // Rows for fields 0 and 1 have an empty own, which would wipe the id or mode set just above.
    if (index > kModeField)
        fields[size_t(index)] = own.toStdString();
    ZeroPad zeroPad;
    // Without this the expected zeros would be missing, as an unfilled pad returns its text
    // unchanged.
    zeroPad.fill();

    const LeaveChange change = normaliseOnLeave(index, fields, zeroPad);
    QCOMPARE(change.field, field);
    // A failed QVERIFY returns from the test, so the text is not read below when there is none.
    QVERIFY(change.text);
    QCOMPARE(QString::fromStdString(*change.text), text);
    // -1 stands for a change without a new length limit, which is the case for all rows except
    // those that leave the mode field.
    QCOMPARE(change.idMaxLength.value_or(-1), maxLength);
}

void TstFieldRules::unfilledZeroPadFillsNothing()
{
    ZeroPad zeroPad;
    QCOMPARE(zeroPad.apply("A", 2), std::string("A"));
    zeroPad.fill();
    QCOMPARE(zeroPad.apply("", 8), std::string("00000000"));
    QCOMPARE(zeroPad.apply("12345678", 8), std::string("12345678"));
    // Text longer than the width comes back whole: apply() adds zeros but does not cut.
    QCOMPARE(zeroPad.apply("1234", 3), std::string("1234"));
}

QTEST_GUILESS_MAIN(TstFieldRules)
#include "tst_fieldrules.moc"
