/*
 * Plays short scripts of steps against a NoticePanel and compares the two texts it leaves: the
 * panel's single line and the tooltip's longer history. A row writes its steps as strings; step()
 * turns each into a call on the panel or a tick of the timer, and the texts are looked at only
 * after the last step. Recording captions and a timer ticked by hand stand in for widgets and real
 * time. A second test fills the history beyond its limit to see which entries go.
 */
#include "common/noticepanel.h"
#include "tests/support/faketicktimer.h"
#include "tests/support/recorders.h"

#include <QStringList>
#include <QTest>

using namespace orvessa;

namespace {

const std::string kIdle = "idle";
// The tests do not wait this long; they check that the panel hands it to the timer as its
// interval.
constexpr int kTickMs = 16;

// One writer's step, as "what:text": record (news), show (a passing
// state), idle, stop1/stop2 (a list stopped growing), grew1/grew2,
// refused (a count of refused sends; empty: none any more), capture (the
// capture stopped; empty: cleared), tick (the panel's coalescing tick).
void step(NoticePanel &notices, FakeTickTimer &timer, const QString &step)
{
    // Only the first colon splits, so the colons of a time such as 03:12:06 stay in the text.
    const QString what = step.section(':', 0, 0);
    const std::string text = step.section(':', 1).toStdString();
    // Lists count from 1 in the steps and from 0 in the panel: stop2 calls listStopped(1, text).
    // An unknown word fails the row, so a misspelt step cannot pass unnoticed.
    if (what == "record")
        notices.record(text);
    else if (what == "show")
        notices.show(text);
    else if (what == "idle")
        notices.showIdle();
    else if (what.startsWith("stop"))
        notices.listStopped(what.back().digitValue() - 1, text);
    else if (what.startsWith("grew"))
        notices.listGrewAgain(what.back().digitValue() - 1);
    else if (what == "refused")
        notices.sendsRefused(text);
    else if (what == "capture")
        notices.captureStopped(text);
    else if (what == "tick")
        timer.tick();
    else
        QFAIL(qPrintable("no such step: " + step));
}

} // namespace

class TstNoticePanel : public QObject {
    Q_OBJECT
private slots:
    void panelAndTooltip_data();
    void panelAndTooltip();
    void tooltipKeepsTheLastFewOldestFirst();
};

void TstNoticePanel::panelAndTooltip_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("tooltip");

    const QString lost = "COM 1 lost at 03:12:06 (the device hung up)";
    const QString back = "COM 1 back at 03:12:07 after 1.4 s";
    const QString saved = "Saved 3 lines to a.txt in /x";
    // With no history to show, the tooltip falls back on the idle text as well.
    QTest::addRow("nothing told: the idle text") << QStringList {"idle"} << "idle" << "idle";
    QTest::addRow("the port's record: latest on the panel, all in the tooltip")
        << QStringList {"record:" + lost, "record:" + back} << back << lost + "\n" + back;
    QTest::addRow("an entry of several lines: its first on the panel, all of it in the tooltip")
        << QStringList {"record:COM 1 back but not opened: Permission denied.\nAdd this user to the group dialout."}
        << "COM 1 back but not opened: Permission denied."
        << "COM 1 back but not opened: Permission denied.\nAdd this user to the group dialout.";
    QTest::addRow("a save's progress keeps the reconnect history in the tooltip")
        << QStringList {"record:" + lost, "record:" + back, "show:Saving List2 to a.txt: 50 %"}
        << "Saving List2 to a.txt: 50 %" << lost + "\n" + back + "\nSaving List2 to a.txt: 50 %";
    // The progress line is gone from both texts: show() holds only until the next news, while
    // record() adds an entry that stays.
    QTest::addRow("a finished save is news: kept after the reconnect history")
        << QStringList {"record:" + lost, "record:" + back, "show:Saving List2 to a.txt: 50 %", "record:" + saved}
        << saved << lost + "\n" + back + "\n" + saved;
    QTest::addRow("a failed save: the panel goes idle, the history stays")
        << QStringList {"record:" + lost, "show:Saving List2 to a.txt: 50 %", "idle"} << "idle" << lost;
    // The two texts differ in order: the panel puts the news before the stop, the tooltip keeps
    // the order of arrival.
    QTest::addRow("latest news, then why lists stopped")
        << QStringList {"stop2:List2 stopped growing at 3 entries: full", "record:" + saved}
        << saved + "; List2 stopped growing at 3 entries: full"
        << "List2 stopped growing at 3 entries: full\n" + saved;
    // List1's stop is both the latest news and a standing reason, yet appears once. The panel
    // orders the reasons by list, the tooltip by time.
    QTest::addRow("a stop is not said twice")
        << QStringList {"stop2:List2 stopped: b", "stop1:List1 stopped: a"} << "List1 stopped: a; List2 stopped: b"
        << "List2 stopped: b\nList1 stopped: a";
    // Growing again takes List1's reason off the panel but leaves its entry in the history.
    QTest::addRow("a list that grows again is no longer told of")
        << QStringList {"stop1:List1 stopped: a", "stop2:List2 stopped: b", "grew1"} << "idle; List2 stopped: b"
        << "List1 stopped: a\nList2 stopped: b";
    // The capture's reason comes after those of the lists, although it stopped first.
    QTest::addRow("a stopped capture stands beside the lists' stops until its clear")
        << QStringList {"capture:The capture stopped at 9 frames: full", "stop1:List1 stopped: a", "record:" + saved}
        << saved + "; List1 stopped: a; The capture stopped at 9 frames: full"
        << "The capture stopped at 9 frames: full\nList1 stopped: a\n" + saved;
    QTest::addRow("a cleared capture is no longer told of")
        << QStringList {"capture:The capture stopped at 9 frames: full", "capture:", "record:The capture is cleared"}
        << "The capture is cleared" << "The capture stopped at 9 frames: full\nThe capture is cleared";
    // The script ends with the tick still due, the one case in which the timer may be left
    // running.
    QTest::addRow("refused sends wait for the tick") << QStringList {"record:" + lost, "refused:Line busy: 1 send refused"}
                                                     << lost << lost;
    // Two counts arrive before one tick, and only the later, 7, is shown. It replaces the 1 and
    // does not add a second line.
    QTest::addRow("refused sends: the latest count at the tick, after the history")
        << QStringList {"record:" + lost, "refused:Line busy: 1 send refused", "refused:Line busy: 7 sends refused",
                        "tick"}
        << "Line busy: 7 sends refused" << lost + "\nLine busy: 7 sends refused";
    QTest::addRow("refusals reset: the panel goes idle")
        << QStringList {"refused:Line busy: 2 sends refused", "tick", "refused:"} << "idle" << "idle";
    // The reset may clear only a refusal that is still on the panel; here news has already taken
    // its place.
    QTest::addRow("refusals reset after other news: that news stays")
        << QStringList {"refused:Line busy: 2 sends refused", "tick", "record:" + back, "refused:"} << back << back;
    // The reset also has to stop the timer, since the check after the steps allows a running one
    // only when refusals are pending.
    QTest::addRow("refusals reset before their tick: never shown")
        << QStringList {"record:" + back, "refused:Line busy: 2 sends refused", "refused:", "tick"} << back << back;
}

void TstNoticePanel::panelAndTooltip()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, panel);
    QFETCH(QString, tooltip);
    RecordingCaption panelText, tooltipText;
    FakeTickTimer timer;
    // The panel writes into these captions and starts this timer, so they are declared before it
    // and outlive it.
    NoticePanel notices(panelText, tooltipText, timer, kTickMs, kIdle);
    for (const QString &s : steps)
        step(notices, timer, s);
    QCOMPARE(QString::fromStdString(panelText.text), panel);
    QCOMPARE(QString::fromStdString(tooltipText.text), tooltip);
    // The L matters: "refused:Line busy..." leaves a tick pending, while the bare "refused:" is
    // the reset and must not.
    QVERIFY(!timer.running || steps.last().startsWith("refused:L"));
    if (timer.running)
        QCOMPARE(timer.interval, kTickMs);
}

void TstNoticePanel::tooltipKeepsTheLastFewOldestFirst()
{
    RecordingCaption panel, tooltip;
    FakeTickTimer timer;
    NoticePanel notices(panel, tooltip, timer, kTickMs, kIdle);
    // With the two-line entry below, kKept + 3 entries are recorded, so the oldest three drop out.
    // Were kKept 5, entries 1 to 7 and the last one would make 8, and 4 to 7 and the last one
    // would stay.
    for (size_t i = 1; i <= NoticePanel::kKept + 2; ++i)
        notices.record("entry " + std::to_string(i));
    notices.record("COM 1 back but not opened: Permission denied.\nAdd this user to the group dialout.");

    // The panel is one line; the tooltip has room for the whole entry.
    QCOMPARE(panel.text, std::string("COM 1 back but not opened: Permission denied."));
    std::string expected;
    for (size_t i = 4; i <= NoticePanel::kKept + 2; ++i)
        expected += "entry " + std::to_string(i) + "\n";
    // The entry's inner line break does not make it count as two entries.
    expected += "COM 1 back but not opened: Permission denied.\nAdd this user to the group dialout.";
    QCOMPARE(tooltip.text, expected);
}

QTEST_GUILESS_MAIN(TstNoticePanel)
#include "tst_noticepanel.moc"
