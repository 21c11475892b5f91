/*
 * Drives SerialLink through its handlers for Combo1, Command3, Command4 and the unloading of
 * Form1, and through the loss of a device, using a fake port, clock, timer and captions. Command4
 * opens with a new time origin or closes; Command3 pauses or resumes and keeps the origin. Both go
 * by the state of the port and not by the captions, which may disagree with it. After a loss a
 * timer looks for the device and reopens the port as the same capture, unless the user acts first.
 */
#include "serial/seriallink.h"
#include "tests/support/fakecommcontrol.h"
#include "tests/support/linkviews.h"
#include "tests/support/recorders.h"
#include "tests/support/testclock.h"

#include <QTest>

using namespace orvessa;

namespace {

// A caption that still holds this text was never written by the link, which an empty string could
// not show as clearly.
const std::string kUnset = "(never set)";

// Maps entry i of the selection to port i + 1, so index 0 is COM 1 and index 15 is COM 16.
PortNumbers identityPorts()
{
    PortNumbers ports {};
    for (int i = 0; i < kPortCount; ++i)
        ports[size_t(i)] = uint8_t(i + 1);
    return ports;
}

// The link over a fake port, with captions that show which ones were set.
struct Rig {
    // Members are built in the order they are declared: the stamp needs the clock, the views need
    // the port, and the link needs all of them, so it comes last and is destroyed first.
    FakeCommControl comm;
    PortNumbers ports = identityPorts();
    TestClock clock;
    ElapsedStamp stamp {clock, '.'};
    int linesDropped = 0;
    LinkViews views {comm, kUnset, kUnset};
    RecordingCaption &command4 = views.command4;
    RecordingCaption &command3 = views.command3;
    RecordingCaption &panel = views.panel;
    RecordingFeedback &feedback = views.feedback;
    // The callback counts the unfinished lines the link throws away. It holds a pointer to this
    // Rig, so a Rig must not be copied or moved.
    SerialLink link {comm, ports, stamp, [this] { ++linesDropped; }, command4, command3, panel, feedback,
                     views.watch};

    QString c4() const { return QString::fromStdString(command4.text); }
    QString c3() const { return QString::fromStdString(command3.text); }
    QString panelText() const { return QString::fromStdString(panel.text); }
    QString notice() const { return QString::fromStdString(views.notice.text); }
    QString noticeRecord() const { return QString::fromStdString(views.noticeToolTip.text); }
};

} // namespace

class TstSerialLink : public QObject {
    Q_OBJECT
private slots:
    void stateTable_data();
    void stateTable();
    void captionsDisagreeWithPort();
    void selectionPanel_data();
    void selectionPanel();
    void nothingSelectedChangesNothing();
    void refusedSettingsKeepThoseInForce();
    void openFailure_data();
    void openFailure();
    void failedResumeOffersResumeAgain();
    void counterFailureKeepsPortOpen();
    void lostPortOpensAgainWhenBack_data();
    void lostPortOpensAgainWhenBack();
    void userEndsTheWaiting_data();
    void userEndsTheWaiting();
    void failedReopenIsToldOnceAndTriedAgain();
    void deviceThatCannotComeBackIsNotWaitedFor();
    void awayTexts_data();
    void awayTexts();
};

// Four events, each with the port closed and open. A caption expected as unset must not be touched
// by that event at all.
void TstSerialLink::stateTable_data()
{
    QTest::addColumn<bool>("startOpen");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("openAfter");
    QTest::addColumn<QString>("command4");
    QTest::addColumn<QString>("command3");
    QTest::addColumn<bool>("lineDropped");
    QTest::addColumn<bool>("originTaken");
    const QString unset = QString::fromStdString(kUnset);
    QTest::addRow("Combo1, closed: configures, stays closed") << false << "Combo1" << false << unset << unset << false << false;
    QTest::addRow("Combo1, open: closes, Open Com") << true << "Combo1" << false << "Open Com" << unset << false << false;
    QTest::addRow("Command4, closed: opens, new origin") << false << "Command4" << true << "Close Com" << unset << false << true;
    QTest::addRow("Command4, open: closes, line kept") << true << "Command4" << false << "Open Com" << unset << false << false;
    // Resuming continues the capture, so the elapsed times go on from the old origin. Opening by
    // Command4 starts them anew.
    QTest::addRow("Command3, closed: resumes, no origin") << false << "Command3" << true << unset << "Pause" << false << false;
    QTest::addRow("Command3, open: pauses, line dropped") << true << "Command3" << false << unset << "Enable" << true << false;
    QTest::addRow("Unload, closed: nothing") << false << "Unload" << false << unset << unset << false << false;
    QTest::addRow("Unload, open: closes") << true << "Unload" << false << unset << unset << false << false;
}

void TstSerialLink::stateTable()
{
    QFETCH(bool, startOpen);
    QFETCH(QString, event);
    QFETCH(bool, openAfter);
    QFETCH(QString, command4);
    QFETCH(QString, command3);
    QFETCH(bool, lineDropped);
    QFETCH(bool, originTaken);

    Rig rig;
    // Opened directly on the fake port, past the link, so that captions, origin and line counter
    // are still untouched when the event comes.
    if (startOpen)
        QVERIFY(rig.comm.open().ok());
    // The setup may have opened the port already, so only the difference from these counts belongs
    // to the event.
    const int opens = rig.comm.openCount;
    const int closes = rig.comm.closeCount;
    // A value other than zero, so that an origin taken now differs from one that was never set.
    rig.clock.now = 5000;

    if (event == "Combo1")
        rig.link.onCombo1Click(0, "921600,N,8,1");
    else if (event == "Command4")
        rig.link.onCommand4Click(0);
    else if (event == "Command3")
        rig.link.onCommand3Click();
    else
        rig.link.onForm1Unload();

    QCOMPARE(rig.comm.isOpen(), openAfter);
    // Counting the calls also catches a port that is closed and opened again but ends in the
    // expected state.
    QCOMPARE(rig.comm.openCount - opens, !startOpen && openAfter ? 1 : 0);
    QCOMPARE(rig.comm.closeCount - closes, startOpen && !openAfter ? 1 : 0);
    QCOMPARE(rig.c4(), command4);
    QCOMPARE(rig.c3(), command3);
    QCOMPARE(rig.linesDropped, lineDropped ? 1 : 0);
    // The start is the clock reading of 5000 and the frequency the 1000 that the test clock
    // reports. Both stay zero when no origin is taken.
    QCOMPARE(rig.stamp.counterStart(), originTaken ? int64_t(5000) : int64_t(0));
    QCOMPARE(rig.stamp.counterFreq(), originTaken ? int64_t(1000) : int64_t(0));
    // Combo1 and the resuming Command3 set the threshold to 1. Opening by Command4 leaves it as it
    // was, here 0 because no port was selected before.
    QCOMPARE(rig.comm.rThreshold, event == "Combo1" || (event == "Command3" && !startOpen) ? 1 : 0);
    QVERIFY(rig.feedback.messages.empty());
}

// Walks one link through clicks that leave a caption out of step with the port. Command4 and
// Command3 each write only their own caption, and Combo1 only resets that of Command4, so each
// click has to be decided by isOpen().
void TstSerialLink::captionsDisagreeWithPort()
{
    Rig rig;
    rig.link.onCombo1Click(0, "921600,N,8,1");
    rig.clock.now = 1000;
    rig.link.onCommand4Click(0);
    QVERIFY(rig.comm.isOpen());

    rig.link.onCommand3Click(); // pause
    QVERIFY(!rig.comm.isOpen());
    // The pause closed the port but did not touch this caption, so the next click on "Close Com"
    // opens.
    QCOMPARE(rig.c4(), "Close Com");
    QCOMPARE(rig.c3(), "Enable");

    rig.clock.now = 4000;
    rig.link.onCommand4Click(0); // finds the port closed: opens with a new origin
    QVERIFY(rig.comm.isOpen());
    QCOMPARE(rig.c4(), "Close Com");
    QCOMPARE(rig.c3(), "Enable");
    QCOMPARE(rig.stamp.counterStart(), int64_t(4000));

    rig.link.onCommand3Click(); // "Enable" finds the port open: pauses
    QVERIFY(!rig.comm.isOpen());
    QCOMPARE(rig.c3(), "Enable");
    // One line for each of the two pauses; the opening by Command4 in between dropped none.
    QCOMPARE(rig.linesDropped, 2);

    rig.link.onCommand4Click(0);
    rig.link.onCombo1Click(1, "921600,N,8,1"); // closes, resets Command4 only
    QVERIFY(!rig.comm.isOpen());
    QCOMPARE(rig.c4(), "Open Com");
    QCOMPARE(rig.c3(), "Enable");

    rig.clock.now = 9000;
    rig.link.onCommand3Click(); // opens through the resume branch: no new origin
    QVERIFY(rig.comm.isOpen());
    QCOMPARE(rig.c3(), "Pause");
    QCOMPARE(rig.c4(), "Open Com");
    // The clock reads 9000 by now, but the origin is still the one from the last opening by
    // Command4.
    QCOMPARE(rig.stamp.counterStart(), int64_t(4000));
}

void TstSerialLink::selectionPanel_data()
{
    QTest::addColumn<int>("index");
    // The port the table holds for this entry, which need not be index + 1.
    QTest::addColumn<int>("portOfEntry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("readBack"); // empty: the port reports the text as typed
    QTest::addColumn<QString>("panel");
    QTest::addRow("first entry, default settings") << 0 << 1 << "921600,N,8,1" << "" << "COM  1   921600,N,8,1";
    QTest::addRow("last entry, two digits") << 15 << 16 << "9600,N,8,1" << "" << "COM  16   9600,N,8,1";
    // Index 2 would be COM 3 in the identity table. COM 7 in the panel proves that the table is
    // consulted.
    QTest::addRow("entry stands for the port of the table") << 2 << 7 << "9600,N,8,1" << "" << "COM  7   9600,N,8,1";
    // The typed text goes to the port unchanged, spaces and lower case included. The panel shows
    // what the port reads back, so the user sees the settings really in force.
    QTest::addRow("panel shows what the port reports") << 0 << 1 << " 9600, e,7,1" << "9600,E,7,1" << "COM  1   9600,E,7,1";
}

void TstSerialLink::selectionPanel()
{
    QFETCH(int, index);
    QFETCH(int, portOfEntry);
    QFETCH(QString, typed);
    QFETCH(QString, readBack);
    QFETCH(QString, panel);
    Rig rig;
    // The table is changed after the link was built, so this works only because the link reads it
    // at the click and keeps no copy.
    rig.ports[size_t(index)] = uint8_t(portOfEntry);
    if (!readBack.isEmpty())
        rig.comm.readBack = readBack.toStdString();

    rig.link.onCombo1Click(index, typed.toStdString());

    QCOMPARE(rig.comm.commPort(), portOfEntry);
    QCOMPARE(QString::fromStdString(rig.comm.settingsInForce), typed);
    QCOMPARE(rig.comm.rThreshold, 1);
    QCOMPARE(rig.comm.inputMode, 1);
    QCOMPARE(rig.panelText(), panel);
    // Selecting a port configures it but does not open it.
    QVERIFY(!rig.comm.isOpen());
}

void TstSerialLink::nothingSelectedChangesNothing()
{
    Rig rig;
    QVERIFY(rig.comm.open().ok());
    // Index -1 means that no entry is selected. The click must then be ignored as a whole: the
    // open port is not closed, and the typed settings are not applied.
    rig.link.onCombo1Click(-1, "1200,N,8,1");
    QVERIFY(rig.comm.isOpen());
    QCOMPARE(rig.comm.settingsInForce, std::string("9600,N,8,1"));
    QCOMPARE(rig.comm.rThreshold, 0);
    QCOMPARE(rig.panelText(), "Not Setting");
}

void TstSerialLink::refusedSettingsKeepThoseInForce()
{
    Rig rig;
    rig.comm.refuseSettings = "the parity \"X\" is not one of N, E, O, M, S";
    rig.link.onCombo1Click(1, "9600,X,8,1");

    QCOMPARE(rig.feedback.messages.size(), size_t(1));
    const QString message = QString::fromStdString(rig.feedback.messages[0]);
    // The message has to name the text that was typed, the reason for the refusal and the settings
    // that stay in force.
    QVERIFY2(message.contains("9600,X,8,1") && message.contains("parity \"X\"") && message.contains("9600,N,8,1"),
             qPrintable(message));
    // Only the settings are refused. The change to COM 2 and the threshold still take effect, so
    // the panel joins the new port to the old settings.
    QCOMPARE(rig.panelText(), "COM  2   9600,N,8,1");
    QCOMPARE(rig.comm.commPort(), 2);
    QCOMPARE(rig.comm.rThreshold, 1);
}

void TstSerialLink::openFailure_data()
{
    QTest::addColumn<int>("selectedIndex");
    QTest::addColumn<QString>("panel");
    // The port in force is COM 5 in both rows. With index 2 selected the panel nevertheless names
    // COM 3, the entry the user sees.
    QTest::addRow("selected entry names the port") << 2 << "Open COM 3 Error !";
    QTest::addRow("nothing selected: the port in force") << -1 << "Open COM 5 Error !";
}

void TstSerialLink::openFailure()
{
    QFETCH(int, selectedIndex);
    QFETCH(QString, panel);
    Rig rig;
    rig.link.onCombo1Click(4, "921600,N,8,1");
    // Marker values: a failed opening must leave the origin of the earlier capture alone, and any
    // write would replace 77 and 33.
    rig.stamp.setCounterStart(77);
    rig.stamp.setCounterFreq(33);
    // Set by hand because Combo1 on a closed port writes no caption. The check below then shows
    // that a failure does not turn it into "Close Com".
    rig.command4.text = "Open Com";
    rig.comm.openError = "Cannot open COM 5 (/dev/ttyS4): No such file or directory.";
    const QString panelBefore = rig.panelText();

    rig.link.onCommand4Click(selectedIndex);

    QCOMPARE(rig.feedback.messages, std::vector<std::string> {*rig.comm.openError});
    // The fake records the panel at the moment the box is shown. The old text expected here fixes
    // the order: first the message, then the failure text in the panel.
    QCOMPARE(QString::fromStdString(rig.feedback.panelDuringBox[0]), panelBefore);
    QCOMPARE(rig.panelText(), panel);
    QCOMPARE(rig.c4(), "Open Com");
    QVERIFY(!rig.comm.isOpen());
    QCOMPARE(rig.stamp.counterStart(), int64_t(77));
    QCOMPARE(rig.stamp.counterFreq(), int64_t(33));

    rig.comm.openError.reset();
    rig.link.onCommand4Click(selectedIndex);
    QVERIFY(rig.comm.isOpen());
    QCOMPARE(rig.panelText(), panel); // only a port selection replaces the failure text
}

void TstSerialLink::failedResumeOffersResumeAgain()
{
    Rig rig;
    rig.link.onCombo1Click(0, "921600,N,8,1");
    rig.comm.openError = "Cannot open COM 1 (/dev/ttyS0): Permission denied.";

    rig.link.onCommand3Click();

    QVERIFY(!rig.comm.isOpen());
    QCOMPARE(rig.feedback.messages, std::vector<std::string> {*rig.comm.openError});
    QCOMPARE(rig.panelText(), "Open COM 1 Error !");
    // The caption is set even though the port did not open, so it offers the same action again,
    // and the second click below resumes.
    QCOMPARE(rig.c3(), "Enable");
    // The way through Command3 leaves the caption of Command4 alone, also on failure.
    QCOMPARE(rig.c4(), QString::fromStdString(kUnset));
    QCOMPARE(rig.comm.rThreshold, 1);

    rig.comm.openError.reset();
    rig.link.onCommand3Click();
    QVERIFY(rig.comm.isOpen());
    QCOMPARE(rig.c3(), "Pause");
    QCOMPARE(rig.comm.rThreshold, 1);
}

// The counter is read after the port has opened. When that fails the user is told, but the port
// stays open with its caption set, and the earlier origin is kept instead of a half-written one.
void TstSerialLink::counterFailureKeepsPortOpen()
{
    Rig rig;
    rig.stamp.setCounterStart(77);
    rig.stamp.setCounterFreq(33);
    rig.clock.ok = false;

    rig.link.onCommand4Click(0);

    QCOMPARE(rig.feedback.messages, std::vector<std::string> {"High-resolution counter not supported."});
    QVERIFY(rig.comm.isOpen());
    QCOMPARE(rig.c4(), "Close Com");
    QCOMPARE(rig.stamp.counterStart(), int64_t(77));
    QCOMPARE(rig.stamp.counterFreq(), int64_t(33));
}

void TstSerialLink::lostPortOpensAgainWhenBack_data()
{
    // The port can have been opened in two ways, which leave different captions. Loss and return
    // must treat both alike.
    QTest::addColumn<bool>("byCommand4"); // else resumed by Command3
    QTest::addRow("opened by Command4") << true;
    QTest::addRow("resumed by Command3") << false;
}

void TstSerialLink::lostPortOpensAgainWhenBack()
{
    QFETCH(bool, byCommand4);
    Rig rig;
    rig.link.onCombo1Click(0, "921600,N,8,1");
    rig.clock.now = 1000;
    if (byCommand4)
        rig.link.onCommand4Click(0);
    else
        rig.link.onCommand3Click();
    // Remembered instead of written out because they differ by row: "Close Com" and unset, or
    // unset and "Pause".
    const QString c4 = rig.c4();
    const QString c3 = rig.c3();
    const int64_t origin = rig.stamp.counterStart();
    // The time of day used in the notices. It is separate from rig.clock, which supplies the
    // origin, so the test can move one without the other.
    rig.views.wallClock.time = QDateTime(QDate(2024, 3, 1), QTime(3, 12, 6, 100));

    rig.comm.loseDevice("the device hung up");

    QVERIFY(!rig.comm.isOpen());
    QCOMPARE(rig.panelText(), "COM  1 lost, waiting for it: the device hung up");
    QCOMPARE(rig.notice(), "COM 1 lost at 03:12:06 (the device hung up)");
    // The captions stay as if the port were still open, because the capture is meant to go on when
    // the device returns.
    QCOMPARE(rig.c4(), c4);
    QCOMPARE(rig.c3(), c3);
    QCOMPARE(rig.linesDropped, 1); // the line the device broke off
    QVERIFY(rig.views.watchTimer.running);
    QCOMPARE(rig.views.watchTimer.interval, ReturnWatch::kLookMs);

    for (int look = 0; look < 3; ++look)
        rig.views.watchTimer.tick();
    // Each tick looks for the device once. While it is away no opening is tried, so the count
    // stays at the user's own one.
    QCOMPARE(rig.comm.backLooks, 3);
    QCOMPARE(rig.comm.openCount, 1);

    rig.comm.back = true;
    rig.views.wallClock.time = rig.views.wallClock.time.addMSecs(1400);
    // Moved on so that a new origin, taken by mistake on reopening, would show as 9000.
    rig.clock.now = 9000;
    rig.views.watchTimer.tick();

    QVERIFY(rig.comm.isOpen());
    QCOMPARE(rig.comm.openCount, 2);
    QVERIFY(!rig.views.watchTimer.running);
    QCOMPARE(rig.panelText(), "COM  1   921600,N,8,1");
    // The loss was at 03:12:06.100, and 1400 ms later it is 03:12:07.500, shown without the
    // fraction.
    QCOMPARE(rig.notice(), "COM 1 back at 03:12:07 after 1.4 s");
    // The notice shows the latest event only, while the tooltip keeps the whole record, oldest
    // entry first.
    QCOMPARE(rig.noticeRecord(), "COM 1 lost at 03:12:06 (the device hung up)\nCOM 1 back at 03:12:07 after 1.4 s");
    // One capture: no new origin, the captions as the user left them, the
    // settings and threshold in force.
    QCOMPARE(rig.stamp.counterStart(), origin);
    QCOMPARE(rig.c4(), c4);
    QCOMPARE(rig.c3(), c3);
    QCOMPARE(rig.comm.settingsInForce, "921600,N,8,1");
    QCOMPARE(rig.comm.rThreshold, 1);
    QCOMPARE(rig.linesDropped, 1);
    QVERIFY(rig.feedback.messages.empty());
}

// Four ways for the user to end the waiting. Each row starts with one dropped line, that of the
// loss itself, and only Pause drops another.
void TstSerialLink::userEndsTheWaiting_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("command4");
    QTest::addColumn<QString>("command3");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("linesDropped");
    const QString unset = QString::fromStdString(kUnset);
    // Without "waiting for it", since nobody is looking for the device any more.
    const QString lost = "COM  1 lost: the device hung up";
    // The port is closed at this point, yet the click does not open it: while the link is waiting,
    // Command4 means giving up.
    QTest::addRow("Close Com") << "Command4" << "Open Com" << unset << lost << 1;
    QTest::addRow("Pause, the line dropped again") << "Command3" << "Close Com" << "Enable" << lost << 2;
    QTest::addRow("a port selection") << "Combo1" << "Open Com" << unset << "COM  1   921600,N,8,1" << 1;
    QTest::addRow("closing the window") << "Unload" << "Close Com" << unset << lost << 1;
}

void TstSerialLink::userEndsTheWaiting()
{
    QFETCH(QString, event);
    QFETCH(QString, command4);
    QFETCH(QString, command3);
    QFETCH(QString, panel);
    QFETCH(int, linesDropped);
    Rig rig;
    rig.link.onCombo1Click(0, "921600,N,8,1");
    rig.clock.now = 1000;
    rig.link.onCommand4Click(0);
    rig.comm.loseDevice("the device hung up");
    // Taken after the loss, so that any further call to close the port would show.
    const int closes = rig.comm.closeCount;

    if (event == "Command4")
        rig.link.onCommand4Click(0);
    else if (event == "Command3")
        rig.link.onCommand3Click();
    else if (event == "Combo1")
        rig.link.onCombo1Click(0, "921600,N,8,1");
    else
        rig.link.onForm1Unload();

    QVERIFY(!rig.views.watch.isWatching());
    QVERIFY(!rig.views.watchTimer.running);
    // The device coming back now is left alone.
    rig.comm.back = true;
    // The tick is requested although the timer was stopped; with the device back, the port must
    // still remain shut.
    rig.views.watchTimer.tick();
    QVERIFY(!rig.comm.isOpen());
    QCOMPARE(rig.comm.openCount, 1);
    QCOMPARE(rig.comm.closeCount, closes); // nothing to close: the port was already shut
    QCOMPARE(rig.c4(), command4);
    QCOMPARE(rig.c3(), command3);
    QCOMPARE(rig.panelText(), panel);
    QCOMPARE(rig.linesDropped, linesDropped);
    QCOMPARE(rig.notice(), "COM 1 lost at 03:12:06 (the device hung up)");

    // What the user does next is an opening of their own, with a new origin.
    rig.clock.now = 7000;
    rig.link.onCommand4Click(0);
    QVERIFY(rig.comm.isOpen());
    QCOMPARE(rig.c4(), "Close Com");
    QCOMPARE(rig.stamp.counterStart(), int64_t(7000));
    // A successful opening replaces the text of the loss. The text of a failed opening, as
    // openFailure shows, stays until a port is selected.
    QCOMPARE(rig.panelText(), "COM  1   921600,N,8,1");
}

// While the device is back but cannot be opened, the link tries again at every tick. It reports a
// reason only when it differs from the last one, and never in a message box, since nobody may be
// there to close it.
void TstSerialLink::failedReopenIsToldOnceAndTriedAgain()
{
    Rig rig;
    rig.link.onCombo1Click(0, "921600,N,8,1");
    rig.link.onCommand4Click(0);
    rig.comm.loseDevice("the device hung up");
    // Two lines on purpose: the notice has room for the first only, and the record must hold both.
    const std::string denied = "Cannot open COM 1 (/dev/ttyUSB0): Permission denied.\nThe device belongs to group dialout.";
    const std::string busy = "Cannot open COM 1 (/dev/ttyUSB0): Device or resource busy.";
    rig.comm.back = true;
    rig.comm.openError = denied;
    rig.views.wallClock.time = rig.views.wallClock.time.addSecs(1);

    for (int look = 0; look < 3; ++look)
        rig.views.watchTimer.tick();

    QVERIFY(!rig.comm.isOpen());
    QVERIFY(rig.views.watchTimer.running);
    const QString deniedEntry = "COM 1 back at 03:12:07 but not opened, still trying: " + QString::fromStdString(denied);
    QCOMPARE(rig.notice(), deniedEntry.section('\n', 0, 0));
    QVERIFY2(rig.noticeRecord().endsWith(deniedEntry), qPrintable(rig.noticeRecord()));
    QCOMPARE(rig.views.notice.sets, 2); // the loss, and the reason once
    // The panel still speaks of waiting because the attempts go on.
    QCOMPARE(rig.panelText(), "COM  1 lost, waiting for it: the device hung up");
    QCOMPARE(rig.c4(), "Close Com");
    QVERIFY(rig.feedback.messages.empty()); // no message box a night long

    rig.comm.openError = busy;
    rig.views.watchTimer.tick();
    rig.views.watchTimer.tick();
    QCOMPARE(rig.notice(), "COM 1 back at 03:12:07 but not opened, still trying: " + QString::fromStdString(busy));
    // Two more failed attempts add a single entry, because only the first of them brought a new
    // reason.
    QCOMPARE(rig.views.notice.sets, 3);

    rig.comm.openError.reset();
    rig.views.wallClock.time = rig.views.wallClock.time.addMSecs(1500);
    rig.views.watchTimer.tick();
    QVERIFY(rig.comm.isOpen());
    // Time away runs from the loss to the successful opening, 1 s and 1.5 s together, and not just
    // until the device was first seen again.
    QCOMPARE(rig.notice(), "COM 1 back at 03:12:08 after 2.5 s");
    QCOMPARE(rig.panelText(), "COM  1   921600,N,8,1");
}

void TstSerialLink::deviceThatCannotComeBackIsNotWaitedFor()
{
    Rig rig;
    rig.link.onCombo1Click(0, "921600,N,8,1");
    rig.link.onCommand4Click(0);
    // The port reports that this device cannot return, so waiting would never end.
    rig.comm.canComeBack = false;

    rig.comm.loseDevice("the device hung up");

    QVERIFY(!rig.views.watch.isWatching());
    QVERIFY(!rig.views.watchTimer.running);
    QCOMPARE(rig.panelText(), "COM  1 lost: the device hung up");
    // Unlike after a loss with waiting, the caption is reset here. The next click therefore opens
    // at once instead of first ending a wait.
    QCOMPARE(rig.c4(), "Open Com");
    QCOMPARE(rig.notice(), "COM 1 lost at 03:12:06 (the device hung up)");
    rig.link.onCommand4Click(0);
    QVERIFY(rig.comm.isOpen());
}

void TstSerialLink::awayTexts_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::addRow("a blink") << qint64(0) << "0.0 s";
    // Rounding is to the nearest tenth: 1449 ms is 14.49 tenths and becomes 14, while 1450 ms is
    // 14.5 tenths and becomes 15.
    QTest::addRow("tenths rounded down") << qint64(1449) << "1.4 s";
    QTest::addRow("tenths rounded up") << qint64(1450) << "1.5 s";
    QTest::addRow("just under a minute") << qint64(59'949) << "59.9 s";
    // 59,950 ms rounds to 600 tenths, a full minute. The unit must be chosen after rounding, or
    // the text would read "60.0 s".
    QTest::addRow("rounds to a minute") << qint64(59'950) << "1 min 0 s";
    QTest::addRow("minutes and seconds") << qint64(125'000) << "2 min 5 s";
    // 11,520 s are 3 hours of 3600 s and 720 s more, which is 12 minutes. From an hour on, seconds
    // are left out.
    QTest::addRow("hours and minutes") << qint64(11'520'000) << "3 h 12 min";
    // If the wall clock was set back during the absence the difference is negative, and it is
    // shown as zero.
    QTest::addRow("a clock set back") << qint64(-5000) << "0.0 s";
}

void TstSerialLink::awayTexts()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(awayText(ms)), text);
}

QTEST_GUILESS_MAIN(TstSerialLink)
#include "tst_seriallink.moc"
