/*
 * Drives the sending window Form2 through its real widgets, while fakes stand in for the port, the
 * messages and both timers. Tests type, click and press keys, then compare the lines collected in
 * m_comm.written with what the window shows. Time passes in one of two ways: a test calls tick()
 * on a timer directly, or runFor moves m_now and lets the timers decide when they are due. init
 * renews the fakes before it builds the form on them, and the form starts out unloaded, so a test
 * opens it first.
 */
#include "tests/support/fakecommcontrol.h"
#include "tests/support/faketicktimer.h"
#include "tests/support/recorders.h"
#include "transmit/periodicsender.h"
#include "ui/form2.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace orvessa;

namespace {

// The time shown at a moment between before and after, in the system's format.
bool shownBetween(const QString &shown, const QDateTime &before, const QDateTime &after)
{
    // The short format normally leaves out seconds, so a moment between the two shows as one or
    // the other as long as they lie less than a minute apart: 10:04:59 and 10:05:00 allow 10:04 or
    // 10:05.
    const QLocale locale = QLocale::system();
    return shown == locale.toString(before, QLocale::ShortFormat)
        || shown == locale.toString(after, QLocale::ShortFormat);
}

} // namespace

// Fields are addressed by index throughout: 0 is the id, 1 the mode, 2 the rtr, 3 the dlc and 4 to
// 11 the data bytes.
class TstForm2 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void closing_data();
    void closing();
    void reopeningStartsAfresh();
    void typing_data();
    void typing();
    void enteringSelectsAll();
    void clickOnSendLeavesFieldFirst_data();
    void clickOnSendLeavesFieldFirst();
    void returnInAFieldSends_data();
    void returnInAFieldSends();
    void returnInTheFreeTextSends();
    void clickIntoAFullSelectedFieldKeepsTheSelection();
    void startGivesStopTheFocusAndEscapePressesIt();
    void enterOnTheFocusedButtonPressesIt_data();
    void enterOnTheFocusedButtonPressesIt();
    void letterFollowsTypingBeforeLeaving();
    void freeTextSwitch();
    void logShowsWhatWasSent();
    void periodicSending();
    void busyLineRefusesTicks();
    void intervalEditing();
    void intervalTypedWhileSending_data();
    void intervalTypedWhileSending();

private:
    QLineEdit *field(int i) { return edit(QStringLiteral("CANPara(%1)").arg(i)); }
    // findChild matches the object name and gives null when there is none, and callers use the
    // result directly, so these strings must stay equal to the names set in the form.
    QLineEdit *edit(const QString &name) { return m_form->findChild<QLineEdit *>(name); }
    QPushButton *button(const QString &name) { return m_form->findChild<QPushButton *>(name); }
    QCheckBox *checkBox() { return m_form->findChild<QCheckBox *>("CANChkBox"); }
    QPlainTextEdit *log() { return m_form->findChild<QPlainTextEdit *>("SendCANMsgList"); }
    // A click as a user's: the button takes the focus, then reports the click.
    void click(const QString &name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // Focus and selection checks need an active window. A failed wait normally returns from this
    // helper alone; the calling test is marked as failed but runs on.
    void openActive()
    {
        m_form->open();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }
    // Focus given with the Tab reason selects the whole text, so the first key replaces it. That
    // happens only when the field gains the focus; if it already has it, the keys go in at the
    // caret. Empty keys just move the focus, and \b acts as Backspace.
    void type(int index, const QString &keys)
    {
        field(index)->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field(index), keys);
    }

    FakeCommControl m_comm;
    RecordingFeedback m_feedback;
    // Runs both timers on the test's clock for ms milliseconds and notes when
    // each line went out.
    void runFor(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            ++m_now;
            // The settle timer goes first, so an interval that settles in the same millisecond as
            // a send is applied before the sending timer is asked whether it is due.
            for (FakeTickTimer *timer : {&m_settle, &m_timer})
                if (timer->firesAt(m_now))
                    timer->tick();
            // Keeps m_sentAt in step with m_comm.written, one time per line. A test that uses
            // these times must not clear written in between.
            while (m_sentAt.size() < m_comm.written.size())
                m_sentAt.push_back(m_now);
        }
    }

    FakeTickTimer m_timer;
    FakeTickTimer m_settle;
    // Both timers read this clock through a pointer. It moves only in runFor; a direct tick()
    // leaves it where it is.
    long long m_now = 0;
    std::vector<long long> m_sentAt;
    // Declared last and therefore destroyed first, before the fakes it was built with.
    std::unique_ptr<Form2> m_form;
};

// Everything the form is given is reset before the form is built. Assigning a new FakeTickTimer
// also replaces its clock pointer, which is why that is set again afterwards.
void TstForm2::init()
{
    m_comm = FakeCommControl();
    m_comm.open();
    m_feedback = RecordingFeedback();
    m_now = 0;
    m_sentAt.clear();
    m_timer = FakeTickTimer();
    m_timer.clock = &m_now;
    m_settle = FakeTickTimer();
    m_settle.clock = &m_now;
    m_form = std::make_unique<Form2>(m_comm, m_feedback, m_timer, m_settle);
}

void TstForm2::cleanup()
{
    m_form.reset();
}

void TstForm2::closing_data()
{
    QTest::addColumn<int>("way");
    QTest::addRow("exit button") << 0;
    QTest::addRow("close box") << 1;
    QTest::addRow("main window's exit") << 2;
}

// Whichever way the window goes, it must stop a running periodic send, count as unloaded and emit
// unloaded exactly once.
void TstForm2::closing()
{
    QFETCH(int, way);
    QVERIFY(!m_form->isLoaded());
    QSignalSpy unloaded(m_form.get(), &Form2::unloaded);
    openActive();
    QVERIFY(m_form->isLoaded());
    click("AutoCmd");
    QVERIFY(m_timer.running);

    if (way == 0)
        click("Command1");
    else if (way == 1)
        QVERIFY(m_form->close());
    else
        m_form->unload();

    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!m_form->isVisible());
    QVERIFY(!m_form->isLoaded());
    QVERIFY(!m_timer.running);
    // Unloading a window that is already unloaded must not emit the signal a second time.
    m_form->unload();
    QCOMPARE(unloaded.count(), 1);
}

// Leaves as many traces as it can in a first session, unloads while sending is on, and then checks
// that the second session shows the starting values.
void TstForm2::reopeningStartsAfresh()
{
    openActive();
    // Mode 1 comes first because leaving that field widens the id to eight digits; in three digits
    // 1abc would lose its last character.
    type(1, "1");
    type(0, "1abc");
    click("SendCmd");
    edit("IntervalVal")->setText("20");
    click("AutoCmd");
    m_timer.tick();
    checkBox()->setChecked(false);
    edit("SendCANMsg")->setText("free");
    edit("txtTimeStop")->setText("typed");
    QVERIFY(!log()->toPlainText().isEmpty());
    m_form->unload();
    // The main window is active in between, as on a desktop.
    QWidget mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));

    openActive();
    QVERIFY(field(0)->hasFocus());
    QCOMPARE(field(0)->selectedText(), QString("000"));
    const char *const start[] = {"000", "0", "0", "0", "00", "00", "00", "00", "00", "00", "00", "00"};
    for (int i = 0; i < kFieldCount; ++i) {
        QCOMPARE(field(i)->text(), QString(start[i]));
        QVERIFY(field(i)->isEnabled());
    }
    QCOMPARE(field(0)->maxLength(), 3);
    QVERIFY(checkBox()->isChecked());
    QCOMPARE(edit("SendCANMsg")->text(), QString());
    QVERIFY(!edit("SendCANMsg")->isEnabled());
    QCOMPARE(log()->toPlainText(), QString());
    QCOMPARE(edit("IntervalVal")->text(), QString("500"));
    QCOMPARE(edit("Text1")->text(), QString());
    QCOMPARE(edit("txtTimeStart")->text(), QString("Time Start"));
    QCOMPARE(edit("txtTimeStop")->text(), QString("Time Stop"));
    QVERIFY(button("AutoCmd")->isEnabled());
    QVERIFY(!button("StopCmd")->isEnabled());
    QVERIFY(button("SendCmd")->isEnabled());
    QVERIFY(!m_timer.running);

    // The lines of the first session are still in the fake port and would spoil the comparison.
    m_comm.written.clear();
    // click() on the button moves no focus, unlike the mouse click of the helper, so the line is
    // built from the starting values: t, id 000, dlc 0.
    m_form->findChild<QPushButton *>("SendCmd")->click();
    QCOMPARE(m_comm.written, std::vector<std::string> {"t0000\r"});
    // The log shows a space where the wire has the carriage return.
    QCOMPARE(log()->toPlainText(), QString("t0000 "));
}

void TstForm2::typing_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("beeps");
    QTest::addRow("id: a shows A and replaces the selection") << 0 << "a" << "A" << 0;
    // The 1 replaces the selected 000, G is refused with a beep, and the 2 is appended.
    QTest::addRow("id: G refused with a beep") << 0 << "1G2" << "12" << 1;
    // The fourth character is dropped by the length limit, and that makes no beep.
    QTest::addRow("id: MaxLength 3") << 0 << "abcd" << "ABC" << 0;
    QTest::addRow("data: f shows F") << 5 << "f" << "F" << 0;
    // A refused key must leave the selected text standing, so the 0 is still there.
    QTest::addRow("mode: 2 refused") << 1 << "2" << "0" << 1;
    QTest::addRow("rtr: 1 accepted") << 2 << "1" << "1" << 0;
    QTest::addRow("dlc: 9 refused") << 3 << "9" << "0" << 1;
    QTest::addRow("dlc: 8 accepted") << 3 << "8" << "8" << 0;
}

void TstForm2::typing()
{
    QFETCH(int, index);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, beeps);
    openActive();
    type(index, keys);
    QCOMPARE(field(index)->text(), text);
    QCOMPARE(m_feedback.beeps, beeps);
}

void TstForm2::enteringSelectsAll()
{
    openActive();
    QVERIFY(field(0)->hasFocus());
    QCOMPARE(field(0)->selectedText(), QString("000"));

    QTest::keyClick(field(0), Qt::Key_Tab);
    QVERIFY(field(1)->hasFocus());
    QCOMPARE(field(1)->selectedText(), QString("0"));

    // Clicked near the corner, where a plain line edit would just place the caret; the whole text
    // must end up selected all the same.
    QTest::mouseClick(field(5), Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(field(5)->hasFocus());
    QTRY_COMPARE(field(5)->selectedText(), QString("00"));

    // Keys that type nothing pass the filter untouched.
    QTest::keyClick(field(5), Qt::Key_End);
    // End has dropped the selection, so Backspace takes one 0 and Delete, after Home, takes the
    // other.
    QTest::keyClick(field(5), Qt::Key_Backspace);
    QTest::keyClick(field(5), Qt::Key_Home);
    QTest::keyClick(field(5), Qt::Key_Delete);
    QCOMPARE(field(5)->text(), QString());
    QCOMPARE(m_feedback.beeps, 0);
}

// index and keys say what is typed where, wire is the line expected without its carriage return,
// and changed names the field whose text is compared, which need not be the one typed into.
void TstForm2::clickOnSendLeavesFieldFirst_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("wire");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("text");
    QTest::addRow("id filled") << 0 << "12" << "t0120" << 0 << "012";
    // A standard identifier has 11 bits, so FFF is limited to 7FF.
    QTest::addRow("id limited") << 0 << "fff" << "t7FF0" << 0 << "7FF";
    // Typed into the mode, seen in the id: the line is e, eight id digits and the dlc 0.
    QTest::addRow("mode 1 widens the id") << 1 << "1" << "e000000000" << 0 << "00000000";
    // Backspace removes the selected 0, and leaving the empty field puts a 0 back.
    QTest::addRow("emptied dlc becomes 0") << 3 << "\b" << "t0000" << 3 << "0";
    // The byte is padded to two digits but does not reach the wire, because the dlc is still 0.
    QTest::addRow("data byte filled") << 4 << "a" << "t0000" << 4 << "0A";
}

void TstForm2::clickOnSendLeavesFieldFirst()
{
    QFETCH(int, index);
    QFETCH(QString, keys);
    QFETCH(QString, wire);
    QFETCH(int, changed);
    QFETCH(QString, text);
    openActive();
    type(index, keys);
    // The mouse press moves the focus, so the field is completed before the click builds the line.
    click("SendCmd");
    QCOMPARE(field(changed)->text(), text);
    QCOMPARE(m_comm.written, std::vector<std::string> {wire.toStdString() + '\r'});
    QCOMPARE(edit("SendCANMsg")->text(), wire);
}

// Return completes the field as leaving it would, then sends.
void TstForm2::returnInAFieldSends_data()
{
    clickOnSendLeavesFieldFirst_data();
}

void TstForm2::returnInAFieldSends()
{
    QFETCH(int, index);
    QFETCH(QString, keys);
    QFETCH(QString, wire);
    QFETCH(int, changed);
    QFETCH(QString, text);
    openActive();
    type(index, keys);
    QTest::keyClick(field(index), Qt::Key_Return);
    QCOMPARE(field(changed)->text(), text);
    QCOMPARE(m_comm.written, std::vector<std::string> {wire.toStdString() + '\r'});
    // The field was completed without being left; the focus stays for further typing.
    QVERIFY(field(index)->hasFocus());

    // While periodic sending runs, Send is off: Return only completes the field.
    click("AutoCmd");
    m_comm.written.clear();
    // Starting moved the focus to Stop, so typing enters the field anew and replaces its text. The
    // keypad's Enter is used this time, which covers both keys.
    type(index, keys);
    QTest::keyClick(field(index), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(field(changed)->text(), text);
    QVERIFY(m_comm.written.empty());
}

void TstForm2::returnInTheFreeTextSends()
{
    openActive();
    // The box is checked at first; clicking it turns free text on and enables the line edit.
    checkBox()->click();
    edit("SendCANMsg")->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(edit("SendCANMsg"), "t1230");
    QTest::keyClick(edit("SendCANMsg"), Qt::Key_Return);
    QCOMPARE(m_comm.written, std::vector<std::string> {"t1230\r"});
}

void TstForm2::clickIntoAFullSelectedFieldKeepsTheSelection()
{
    openActive();
    QVERIFY(field(0)->hasFocus());
    QCOMPARE(field(0)->selectedText(), QString("000"));
    // Were the selection lost here, the full field of three characters would have no room for the
    // 12 typed next.
    QTest::mouseClick(field(0), Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(field(0)->selectedText(), QString("000"));
    QTest::keyClicks(field(0), "12");
    QCOMPARE(field(0)->text(), QString("12"));

    // A field with room left takes the caret where clicked, as any field does.
    QTest::mouseClick(field(0), Qt::LeftButton, {}, QPoint(2, 4));
    QVERIFY(!field(0)->hasSelectedText());
    QCOMPARE(m_feedback.beeps, 0);
}

void TstForm2::startGivesStopTheFocusAndEscapePressesIt()
{
    openActive();
    // With nothing being sent, Escape has nothing to stop and must not close the window either.
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    QVERIFY(m_form->isVisible());
    click("AutoCmd");
    QVERIFY(button("StopCmd")->hasFocus());
    QTest::keyClick(button("StopCmd"), Qt::Key_Escape);
    QVERIFY(!m_timer.running);
    // Stop is disabled once sending ends, so the focus has to go back to Start.
    QVERIFY(button("AutoCmd")->hasFocus());

    // From a field too, which keeps the focus.
    click("AutoCmd");
    type(5, "1");
    QTest::keyClick(field(5), Qt::Key_Escape);
    QVERIFY(!m_timer.running);
    QVERIFY(button("AutoCmd")->isEnabled());
    QVERIFY(field(5)->hasFocus());
}

void TstForm2::enterOnTheFocusedButtonPressesIt_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::addRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void TstForm2::enterOnTheFocusedButtonPressesIt()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    openActive();
    // The id is left unfinished on purpose: moving the focus to Send fills it to 012 before the
    // key arrives.
    type(0, "12");
    button("SendCmd")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button("SendCmd"), Qt::Key(key), modifiers);
    QCOMPARE(m_comm.written, std::vector<std::string> {"t0120\r"});
    button("AutoCmd")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button("AutoCmd"), Qt::Key(key), modifiers);
    QVERIFY(button("StopCmd")->isEnabled());
}

// Shows that the letter of the line follows the mode and rtr texts at once, while the id field is
// rewritten only when the mode field is left.
void TstForm2::letterFollowsTypingBeforeLeaving()
{
    openActive();
    click("AutoCmd");
    type(0, "FFF");
    // Moving on to the rtr leaves the id, which limits FFF to 7FF; the rtr of 1 then turns t into
    // T although its own field still has the focus.
    type(2, "1");
    m_timer.tick();
    type(1, "1");
    m_timer.tick();
    QVERIFY(field(1)->hasFocus());
    // The ticks move no focus: the id is sent as it stands, cut to the width of the Mode.
    QCOMPARE(m_comm.written, (std::vector<std::string> {"T7FF0\r", "E000007FF0\r"}));

    // Moving to the rtr leaves the mode field holding 1, and only now does the id box grow to
    // eight digits.
    type(2, "0");
    QCOMPARE(field(0)->text(), QString("000007FF"));
    QCOMPARE(field(0)->maxLength(), 8);
    type(1, "0");
    QCOMPARE(field(0)->text(), QString("000007FF"));
    // Nothing is typed; entering the id leaves the mode field holding 0, which shortens the id
    // again.
    type(0, "");
    QCOMPARE(field(0)->text(), QString("7FF"));
    QCOMPARE(field(0)->maxLength(), 3);
}

void TstForm2::freeTextSwitch()
{
    openActive();
    checkBox()->setChecked(false);
    for (int i = 0; i < kFieldCount; ++i)
        QVERIFY(!field(i)->isEnabled());
    QVERIFY(edit("SendCANMsg")->isEnabled());

    edit("SendCANMsg")->setText(QString::fromUtf8("t1231\u20ac"));
    click("SendCmd");
    // The euro sign goes out as a question mark, and the free text is rewritten to show what was
    // really sent.
    QCOMPARE(m_comm.written, std::vector<std::string> {"t1231?\r"});
    QCOMPARE(edit("SendCANMsg")->text(), QString("t1231?"));

    checkBox()->setChecked(true);
    for (int i = 0; i < kFieldCount; ++i)
        QVERIFY(field(i)->isEnabled());
    QVERIFY(!edit("SendCANMsg")->isEnabled());
    click("SendCmd");
    // The next send replaces the free text with the line built from the fields.
    QCOMPARE(edit("SendCANMsg")->text(), QString("t0000"));
    QCOMPARE(log()->toPlainText(), QString("t1231? t0000 "));
}

void TstForm2::logShowsWhatWasSent()
{
    openActive();
    checkBox()->setChecked(false);
    QLineEdit *freeText = edit("SendCANMsg");
    // 3994 characters and their space make 3995; the empty line adds only its space, giving 3996.
    freeText->setText(QString(3994, 'x'));
    click("SendCmd");
    freeText->clear();
    click("SendCmd");
    QCOMPARE(log()->toPlainText(), QString(3994, 'x') + "  ");
    QCOMPARE(log()->textCursor().position(), 3996);

    freeText->setText("abc");
    click("SendCmd");
    // abc and its space fill the log to exactly 4000 characters, which is still kept.
    QCOMPARE(log()->toPlainText().size(), 4000);
    QVERIFY(log()->toPlainText().endsWith("  abc "));
    QCOMPARE(log()->textCursor().position(), 4000);
    freeText->clear();
    // One more send would make 4001; instead the log ends up empty, without even this line's
    // space, and the send after it starts the log again.
    click("SendCmd");
    QCOMPARE(log()->toPlainText(), QString());
    freeText->setText("abc");
    click("SendCmd");
    QCOMPARE(log()->toPlainText(), QString("abc "));

    click("ClearCmd");
    QCOMPARE(log()->toPlainText(), QString());

    // On a closed port a send leaves no entry in the log and does not touch the free text.
    m_comm.close();
    freeText->setText("not sent");
    click("SendCmd");
    QCOMPARE(log()->toPlainText(), QString());
    QCOMPARE(freeText->text(), QString("not sent"));
}

void TstForm2::periodicSending()
{
    openActive();
    QVERIFY(button("AutoCmd")->isEnabled() && button("SendCmd")->isEnabled());
    QVERIFY(!button("StopCmd")->isEnabled());

    // Taken on both sides of the click, because the start time may fall just past a change of
    // minute.
    const QDateTime before = QDateTime::currentDateTime();
    click("AutoCmd");
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(shownBetween(edit("txtTimeStart")->text(), before, after));
    QVERIFY(!button("AutoCmd")->isEnabled() && !button("SendCmd")->isEnabled());
    QVERIFY(button("StopCmd")->isEnabled());
    QVERIFY(m_timer.running);
    QCOMPARE(m_timer.interval, 500);
    // Starting sends nothing by itself; the first line goes out with the first tick.
    QVERIFY(m_comm.written.empty());

    m_timer.tick();
    m_timer.tick();
    QCOMPARE(edit("Text1")->text(), QString("2"));
    // Ticks on a closed port are counted but write nothing: the count reaches 3 with two lines
    // written.
    m_comm.close();
    m_timer.tick();
    QCOMPARE(edit("Text1")->text(), QString("3"));
    QCOMPARE(m_comm.written, (std::vector<std::string> {"t0000\r", "t0000\r"}));

    click("StopCmd");
    QVERIFY(!m_timer.running);
    QVERIFY(edit("txtTimeStop")->text() != "Time Stop");
    QVERIFY(button("AutoCmd")->isEnabled() && button("SendCmd")->isEnabled());
    QVERIFY(!button("StopCmd")->isEnabled());
    QCOMPARE(edit("Text1")->text(), QString("3"));

    // Marker texts show which boxes a new start rewrites: the start time changes, while the stop
    // time stays and the old count remains until the first tick sets it to 1.
    edit("txtTimeStart")->setText("kept?");
    edit("txtTimeStop")->setText("kept");
    click("AutoCmd");
    QCOMPARE(edit("txtTimeStop")->text(), QString("kept"));
    QCOMPARE(edit("Text1")->text(), QString("3"));
    m_timer.tick();
    QCOMPARE(edit("Text1")->text(), QString("1"));
    click("StopCmd");
    QVERIFY(edit("txtTimeStart")->text() != "kept?");
}

// A tick whose line the busy port refuses sends nothing, shows nothing and
// is not counted; the window tells the main window how many were refused.
void TstForm2::busyLineRefusesTicks()
{
    openActive();
    QSignalSpy notices(m_form.get(), &Form2::sendNotice);
    click("AutoCmd");
    m_timer.tick();
    QCOMPARE(edit("Text1")->text(), QString("1"));

    m_comm.lineBusy = true;
    m_timer.tick();
    m_timer.tick();
    QCOMPARE(edit("Text1")->text(), QString("1"));
    QCOMPARE(log()->toPlainText(), QString("t0000 "));
    // One notice per refused tick, carrying the running total.
    QCOMPARE(notices.size(), 2);
    QCOMPARE(notices.last().at(0).toString(), QString("Line busy: 2 sends refused"));

    m_comm.lineBusy = false;
    m_timer.tick();
    QCOMPARE(edit("Text1")->text(), QString("2"));
    QCOMPARE(m_comm.written, std::vector<std::string>(2, "t0000\r"));

    click("StopCmd");
    m_comm.lineBusy = true;
    click("SendCmd");
    // A send by hand adds to the same total, 2 + 1 = 3, and raises no message.
    QCOMPARE(notices.last().at(0).toString(), QString("Line busy: 3 sends refused"));
    QVERIFY(m_feedback.messages.empty());

    // A new start counts afresh; ticks on a closed port still count.
    click("AutoCmd");
    QCOMPARE(notices.last().at(0).toString(), QString());
    m_comm.lineBusy = false;
    m_comm.close();
    m_timer.tick();
    QCOMPARE(edit("Text1")->text(), QString("1"));
    // Two refused ticks, one refused click and the empty notice at the new start make four; the
    // tick on the closed port added none.
    QCOMPARE(notices.size(), 4);
}

// An unusable interval is reported when sending starts, but passed over without a message while
// sending runs.
void TstForm2::intervalEditing()
{
    openActive();
    QLineEdit *interval = edit("IntervalVal");
    interval->setText("abc");
    click("AutoCmd");
    QCOMPARE(m_feedback.messages.size(), size_t(1));
    QVERIFY(!m_timer.running);
    QVERIFY(button("AutoCmd")->isEnabled());
    QCOMPARE(edit("txtTimeStart")->text(), QString("Time Start"));

    interval->setText("40");
    click("AutoCmd");
    QCOMPARE(m_timer.interval, 40);
    // Neither the empty text nor the 4 takes effect before the settle timer ticks.
    interval->setText("");
    interval->setText("4");
    QCOMPARE(m_timer.interval, 40);
    m_settle.tick();
    QCOMPARE(m_timer.interval, 4);
    // Out of range, so the pace of 4 stays in force after settling.
    interval->setText("99999");
    m_settle.tick();
    QCOMPARE(m_timer.interval, 4);
    // Zero stops the timer; pressing Stop must still bring Start back.
    interval->setText("0");
    m_settle.tick();
    QVERIFY(!m_timer.running);
    click("StopCmd");
    QVERIFY(button("AutoCmd")->isEnabled());
    QCOMPARE(m_feedback.messages.size(), size_t(1));
}

void TstForm2::intervalTypedWhileSending_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("keys"); // typed 150 ms apart; \b deletes the last character
    QTest::addColumn<int>("finish"); // key after typing: 0 none, else pressed at once
    QTest::addColumn<int>("interval"); // in force once the text applies
    QTest::addColumn<int>("wait"); // from the last key until the new pace takes over
    // On the way to 1000 the box holds 1, 10 and 100. None of them may become the pace, so the
    // settling time has to be longer than the 150 ms between keys.
    QTest::addRow("1000 typed over 500 waits for the text to settle")
        << "500" << "1000" << 0 << 1000 << PeriodicSender::kSettleMs;
    // The box passes through 20 and 2 and ends empty, which is no interval. The wait of 0 is not
    // used, since the pace does not change.
    QTest::addRow("deleting 200 keeps 200") << "200" << "\b\b\b" << 0 << 200 << 0;
    QTest::addRow("enter applies 1000 at once") << "500" << "1000" << int(Qt::Key_Return) << 1000 << 0;
    QTest::addRow("keypad enter applies at once") << "500" << "20" << int(Qt::Key_Enter) << 20 << 0;
    QTest::addRow("leaving the field applies at once") << "500" << "1000" << int(Qt::Key_Tab) << 1000 << 0;
}

void TstForm2::intervalTypedWhileSending()
{
    QFETCH(QString, running);
    QFETCH(QString, keys);
    QFETCH(int, finish);
    QFETCH(int, interval);
    QFETCH(int, wait);
    openActive();
    QLineEdit *box = edit("IntervalVal");
    box->setText(running);
    click("AutoCmd");
    // Stops partway through an interval: at 500 ms the lines go out at 500 and 1000, and typing
    // begins 234 ms later.
    runFor(1234);
    // Tab selects the whole text, so typing replaces it; deleting starts from its end.
    box->setFocus(Qt::TabFocusReason);
    if (keys.startsWith('\b'))
        QTest::keyClick(box, Qt::Key_End);
    for (const QChar key : keys) {
        if (key == '\b')
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, QString(key));
        runFor(150);
    }
    // The loop let 150 ms pass after the last key as well. With four keys from 1234 on, the clock
    // stands at 1834 and the last key was at 1684.
    const long long lastKey = m_now - 150;
    if (finish != 0)
        QTest::keyClick(box, Qt::Key(finish));
    runFor(5000);

    QVERIFY(m_sentAt.size() > 4);
    const int before = running.toInt();
    for (size_t i = 1; i < m_sentAt.size(); ++i) {
        const long long gap = m_sentAt[i] - m_sentAt[i - 1];
        // A half-typed number would show up as a gap shorter than both paces, such as 2 ms while
        // 20 is typed over 500.
        QVERIFY2(gap >= std::min(before, interval),
                 qPrintable(QStringLiteral("%1 ms between lines %2 and %3").arg(gap).arg(i).arg(i + 1)));
    }
    QCOMPARE(m_timer.interval, interval);
    QCOMPARE(m_sentAt.back() - m_sentAt[m_sentAt.size() - 2], (long long)interval);
    // The new pace begins when the text applies: after the settling time, or at the finishing key.
    if (interval != before) {
        // A finishing key comes 150 ms after the last typed one and applies at once, 1684 + 150 =
        // 1834 in the example; without one, the settling time counts from the last typed key.
        const long long applied = lastKey + 150 * (finish != 0) + wait;
        QCOMPARE(m_timer.startedAt, applied);
    }
}

QTEST_MAIN(TstForm2)
#include "tst_form2.moc"
