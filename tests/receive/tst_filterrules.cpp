/*
 * Checks what a key typed into the identifier filter turns into, and how focus changes alter the
 * filter's settings. Each row of keyPress_data feeds one filterIdKeyPress call: hex digits come
 * out in upper case, backspace and enter go through, and the other keys tried give code 0 with a
 * beep. focusRules runs the focus handlers on one FilterSettings, so its second step starts from
 * what the first one left.
 */
#include "receive/filterrules.h"

#include <QTest>

using namespace orvessa;

class TstFilterRules : public QObject {
    Q_OBJECT
private slots:
    void keyPress_data();
    void keyPress();
    void focusRules();
};

void TstFilterRules::keyPress_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("beep");
    QTest::addRow("a becomes A") << int('a') << int('A') << false;
    QTest::addRow("f becomes F") << int('f') << int('F') << false;
    QTest::addRow("0 passes") << int('0') << int('0') << false;
    QTest::addRow("9 passes") << int('9') << int('9') << false;
    QTest::addRow("A passes") << int('A') << int('A') << false;
    QTest::addRow("F passes") << int('F') << int('F') << false;
    QTest::addRow("backspace passes") << 8 << 8 << false;
    QTest::addRow("enter passes") << 13 << 13 << false;
    QTest::addRow("g is discarded") << int('g') << 0 << true;
    QTest::addRow("G is discarded") << int('G') << 0 << true;
    QTest::addRow("blank is discarded") << int(' ') << 0 << true;
    // These neighbours catch a range check that is off by one: '/' is 47 just below '0' at 48, and
    // ':' is 58 just above '9' at 57.
    QTest::addRow("character before 0 is discarded") << int('/') << 0 << true;
    QTest::addRow("character after 9 is discarded") << int(':') << 0 << true;
    QTest::addRow("character before A is discarded") << int('@') << 0 << true;
    QTest::addRow("character before a is discarded") << int('`') << 0 << true;
    QTest::addRow("control code is discarded") << 22 << 0 << true;
    QTest::addRow("byte above 127 is discarded") << 0xE9 << 0 << true;
}

void TstFilterRules::keyPress()
{
    QFETCH(int, key);
    QFETCH(int, code);
    QFETCH(bool, beep);
    const KeyVerdict verdict = filterIdKeyPress(key);
    QCOMPARE(verdict.code, code);
    QCOMPARE(verdict.beep, beep);
}

void TstFilterRules::focusRules()
{
    FilterSettings filter;
    filter.idChecked = {true, true};
    allIdGotFocus(filter);
    QCOMPARE(filter.idChecked, (std::array<bool, 2>{false, false}));
    QVERIFY(filter.allId);

    // allId is still set from the step above, so its clearing shows, and the uneven ticks reveal a
    // handler that touches either of them.
    filter.idChecked = {false, true};
    idCheckGotFocus(filter);
    QVERIFY(!filter.allId);
    QCOMPARE(filter.idChecked, (std::array<bool, 2>{false, true}));

    const TextSelection selection = filterIdGotFocus(3);
    QCOMPARE(selection.start, 0);
    QCOMPARE(selection.length, 3);
}

QTEST_GUILESS_MAIN(TstFilterRules)
#include "tst_filterrules.moc"
