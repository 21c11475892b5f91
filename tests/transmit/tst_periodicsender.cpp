/*
 * Checks the pacing of repeated sends without waiting for real time: one fake timer stands for the
 * sending pace, another for the delay after typing. start() reads the interval text and runs the
 * pace timer. An edit while running only restarts the settling timer, and the new text counts once
 * that timer ticks, the text is committed or sending stops; an edit while idle counts at once. The
 * last test covers the notice that explains to the user why nothing goes out.
 */
#include "tests/support/faketicktimer.h"
#include "transmit/periodicsender.h"

#include <QTest>

using namespace orvessa;

// Lets Qt's meta-type system carry the optional, which the test columns and QFETCH rely on. The
// macro belongs outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(std::optional<IntervalProblem>)

class TstPeriodicSender : public QObject {
    Q_OBJECT
private slots:
    void reading_data();
    void reading();
    void startStopAndCount();
    void unusableTextRefusesStart();
    void idleIntervalChangeAppliesAtOnce();
    void runningIntervalChangeSettles_data();
    void runningIntervalChangeSettles();
    void zeroIntervalStaysOnWithoutTicks();
    void noticeSaysWhyNothingGoesOut_data();
    void noticeSaysWhyNothingGoesOut();
};

void TstPeriodicSender::reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ms");
    QTest::addColumn<std::optional<IntervalProblem>>("problem");
    // An optional without a value, meaning that the text was usable.
    const std::optional<IntervalProblem> ok;
    QTest::addRow("500") << "500" << 500 << ok;
    QTest::addRow("zero") << "0" << 0 << ok;
    QTest::addRow("largest") << "32767" << 32767 << ok;
    QTest::addRow("blanks around") << " 20 " << 20 << ok;
    // Rounding halves upwards would give 3 here.
    QTest::addRow("fraction rounds half to even") << "2.5" << 2 << ok;
    QTest::addRow("exponent") << "1e3" << 1000 << ok;
    // The sign is judged after rounding: -0.4 becomes 0 and is usable, while -1 stays negative and
    // is refused.
    QTest::addRow("small negative fraction rounds to 0") << "-0.4" << 0 << ok;
    QTest::addRow("empty") << "" << 0 << std::optional(IntervalProblem::Empty);
    QTest::addRow("only blanks") << "   " << 0 << std::optional(IntervalProblem::Empty);
    QTest::addRow("letters") << "5x" << 0 << std::optional(IntervalProblem::NotANumber);
    QTest::addRow("lone sign") << "-" << 0 << std::optional(IntervalProblem::NotANumber);
    QTest::addRow("negative") << "-1" << 0 << std::optional(IntervalProblem::Negative);
    // Far outside the range of an int, so it must be sorted by sign and size before any
    // conversion; 9e99 below tests the other end.
    QTest::addRow("huge negative") << "-1e99" << 0 << std::optional(IntervalProblem::Negative);
    // The first refused value, one above the largest usable interval.
    QTest::addRow("above 32767") << "32768" << 0 << std::optional(IntervalProblem::TooLarge);
    QTest::addRow("huge") << "9e99" << 0 << std::optional(IntervalProblem::TooLarge);
}

void TstPeriodicSender::reading()
{
    QFETCH(QString, text);
    QFETCH(int, ms);
    QFETCH(std::optional<IntervalProblem>, problem);
    const IntervalReading reading = readInterval(text.toStdString());
    QCOMPARE(reading.problem, problem);
    // An ms of 0 does not tell failure from success, because the text 0 is usable and gives the
    // same number. Callers have to look at the problem.
    QCOMPARE(reading.ms, ms);
    if (problem)
        QVERIFY(!intervalProblemText(*problem).empty());
}

// countTick() adds one and returns the new total as text. stop() keeps that total so it can still
// be read, the next start() begins again from 0, and reset() also puts the interval back to its
// starting value.
void TstPeriodicSender::startStopAndCount()
{
    FakeTickTimer timer;
    FakeTickTimer settle;
    PeriodicSender periodic(timer, settle);
    QVERIFY(periodic.start("250").ok());
    QVERIFY(periodic.isOn());
    QVERIFY(timer.running);
    QCOMPARE(timer.interval, 250);
    QCOMPARE(periodic.countTick(), std::string("1"));
    QCOMPARE(periodic.countTick(), std::string("2"));
    periodic.stop();
    QVERIFY(!periodic.isOn());
    QVERIFY(!timer.running);
    QCOMPARE(periodic.sendCount(), 2.0);

    QVERIFY(periodic.start("250").ok());
    QCOMPARE(periodic.sendCount(), 0.0);
    QCOMPARE(periodic.countTick(), std::string("1"));

    periodic.reset();
    QVERIFY(!periodic.isOn());
    QVERIFY(!timer.running);
    QCOMPARE(periodic.interval(), PeriodicSender::kStartInterval);
    QCOMPARE(periodic.sendCount(), 0.0);
}

void TstPeriodicSender::unusableTextRefusesStart()
{
    FakeTickTimer timer;
    FakeTickTimer settle;
    PeriodicSender periodic(timer, settle);
    // Counts one tick while sending is off, so that there is a total to lose. A successful start
    // would clear it; a refused one must leave the count, the interval and the timer as they were.
    periodic.countTick();
    const auto started = periodic.start("abc");
    QVERIFY(!started.ok());
    QCOMPARE(started.error(), IntervalProblem::NotANumber);
    QVERIFY(!periodic.isOn());
    QVERIFY(!timer.running);
    QCOMPARE(periodic.interval(), 500);
    QCOMPARE(periodic.sendCount(), 1.0);
}

void TstPeriodicSender::idleIntervalChangeAppliesAtOnce()
{
    FakeTickTimer timer;
    FakeTickTimer settle;
    PeriodicSender periodic(timer, settle);
    // 1 and 10 are applied in turn, then 100x and the empty text are ignored, so the last usable
    // value, 10, remains. 100x is not read as 100.
    for (const char *editing : {"1", "10", "100x", ""})
        periodic.intervalTextChanged(editing);
    QCOMPARE(periodic.interval(), 10);
    QVERIFY(!timer.running);
    QVERIFY(!settle.running);
    QVERIFY(!periodic.isSettling());
}

void TstPeriodicSender::runningIntervalChangeSettles_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("ending"); // settle: the text stays unchanged long enough
    QTest::addColumn<int>("interval");
    // How often the pace timer is started again after the first start, once the edits have ended.
    QTest::addColumn<int>("repaces");
    QTest::addRow("1000 typed over 500 applies once, settled")
        << "500" << QStringList {"1", "10", "100", "1000"} << "settle" << 1000 << 1;
    // 20 and 2 are usable but were only passed through. The text that settles is empty, so the
    // running 200 stays.
    QTest::addRow("deleting 200 keeps 200") << "200" << QStringList {"20", "2", ""} << "settle" << 200 << 0;
    QTest::addRow("enter applies the text as it stands") << "500" << QStringList {"1", "10"} << "commit" << 10 << 1;
    // The interval is the same as before, so the pace timer is not restarted and the current wait
    // is not cut short.
    QTest::addRow("typed back to the running interval") << "500" << QStringList {"50", "500"} << "settle" << 500 << 0;
    QTest::addRow("unusable text keeps the interval") << "500" << QStringList {"5x"} << "settle" << 500 << 0;
    // The 25 is kept for later, but the pace timer must not start again just as sending ends.
    QTest::addRow("stop applies it without pacing") << "500" << QStringList {"25"} << "stop" << 25 << 0;
}

void TstPeriodicSender::runningIntervalChangeSettles()
{
    QFETCH(QString, running);
    QFETCH(QStringList, edits);
    QFETCH(QString, ending);
    QFETCH(int, interval);
    QFETCH(int, repaces);
    FakeTickTimer timer;
    FakeTickTimer settle;
    PeriodicSender periodic(timer, settle);
    QVERIFY(periodic.start(running.toStdString()).ok());
    // start() has already started the pace timer, so later starts are measured from here.
    const int starts = timer.starts;
    int settleStarts = settle.starts;
    for (const QString &text : edits) {
        periodic.intervalTextChanged(text.toStdString());
        // Every change waits the whole settling time again.
        QCOMPARE(settle.starts, ++settleStarts);
        QCOMPARE(settle.interval, PeriodicSender::kSettleMs);
        // Until the text settles, the old interval and the undisturbed pace timer stay in force,
        // even for an edit that is usable on its own.
        QCOMPARE(periodic.interval(), running.toInt());
        QCOMPARE(timer.starts, starts);
    }
    QVERIFY(periodic.isSettling());
    // The three ways to end the wait: the delay runs out, the user commits the text, or sending
    // stops.
    if (ending == "settle")
        settle.tick();
    else if (ending == "commit")
        periodic.intervalTextCommitted(edits.back().toStdString());
    else
        periodic.stop();
    QVERIFY(!periodic.isSettling());
    QVERIFY(!settle.running);
    QCOMPARE(periodic.interval(), interval);
    QCOMPARE(timer.starts, starts + repaces);
    QCOMPARE(timer.running, ending != "stop");
    // After a stop the timer is not running, so its interval says nothing about the sender.
    if (timer.running)
        QCOMPARE(timer.interval, interval);

    // Nothing waits any more: committing again changes nothing.
    periodic.intervalTextCommitted("7");
    // 7 differs from the interval each row ends with, so applying it by mistake would show here.
    // This holds after a stop too: a commit acts only on a waiting edit.
    QCOMPARE(periodic.interval(), interval);
    QCOMPARE(timer.starts, starts + repaces);
}

// On and ticking are separate states. An interval of 0 leaves the sender on with its pace timer
// stopped, and only stop() turns it off here.
void TstPeriodicSender::zeroIntervalStaysOnWithoutTicks()
{
    FakeTickTimer timer;
    FakeTickTimer settle;
    PeriodicSender periodic(timer, settle);
    QVERIFY(periodic.start("0").ok());
    QVERIFY(periodic.isOn());
    QVERIFY(!timer.running);

    // Leaving 0 goes through the settling delay like other edits made while on, and its tick is
    // what starts the pace timer.
    periodic.intervalTextChanged("50");
    settle.tick();
    QVERIFY(timer.running);
    QCOMPARE(timer.interval, 50);
    periodic.intervalTextChanged("0");
    // A commit applies the 0 without waiting for the delay; pacing ends but the sender stays on.
    periodic.intervalTextCommitted("0");
    QVERIFY(periodic.isOn());
    QVERIFY(!timer.running);

    periodic.stop();
    QVERIFY(!periodic.isOn());
}

void TstPeriodicSender::noticeSaysWhyNothingGoesOut_data()
{
    QTest::addColumn<QString>("started"); // empty: not started
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QString>("edited"); // typed while running and left to settle; empty: none
    QTest::addColumn<QString>("notice");
    QTest::addRow("sending as the box says") << "500" << true << "" << "";
    // Nothing is expected to go out while sending is off, so a closed port is not worth a notice.
    QTest::addRow("off, whatever the port") << "" << false << "" << "";
    QTest::addRow("port closed or paused")
        << "500" << false << "" << "Port closed or paused: periodic sending sends nothing";
    QTest::addRow("interval 0") << "0" << true << ""
                                << "Interval 0 ms: periodic sending sends nothing";
    // Both reasons hold here, and the interval is the one named: opening the port would not be
    // enough to make anything go out.
    QTest::addRow("interval 0 on a closed port")
        << "0" << false << "" << "Interval 0 ms: periodic sending sends nothing";
    QTest::addRow("edited to 0") << "500" << true << "0"
                                 << "Interval 0 ms: periodic sending sends nothing";
    // The notice quotes the text in the box but gives the interval still in use, since the
    // unusable edit left 500 running.
    QTest::addRow("edited to letters")
        << "500" << true << "abc" << "Interval \"abc\" does not read: still sending every 500 ms";
    QTest::addRow("edited to a usable one") << "500" << true << "20" << "";
}

void TstPeriodicSender::noticeSaysWhyNothingGoesOut()
{
    QFETCH(QString, started);
    QFETCH(bool, portOpen);
    QFETCH(QString, edited);
    QFETCH(QString, notice);
    FakeTickTimer timer;
    FakeTickTimer settle;
    PeriodicSender periodic(timer, settle);
    int settledCalls = 0;
    periodic.settled = [&settledCalls] { ++settledCalls; };
    // Stands for the text in the interval box, which is passed to the notice apart from the sender
    // because the two can differ, as with abc over 500. The row that never starts gets 500 as its
    // text.
    QString box = started.isEmpty() ? QString("500") : started;
    if (!started.isEmpty())
        QVERIFY(periodic.start(started.toStdString()).ok());
    if (!edited.isEmpty()) {
        box = edited;
        periodic.intervalTextChanged(edited.toStdString());
        // Not judged while it may still be on the way to another number.
        QCOMPARE(QString::fromStdString(periodicNotice(periodic, portOpen, box.toStdString())), QString());
        settle.tick();
        // settled is called once when the delay runs out, which is the moment the notice can
        // change.
        QCOMPARE(settledCalls, 1);
    }
    QCOMPARE(QString::fromStdString(periodicNotice(periodic, portOpen, box.toStdString())), notice);
}

// The timers are fakes ticked by hand, so neither a display nor real waiting is needed.
QTEST_GUILESS_MAIN(TstPeriodicSender)
#include "tst_periodicsender.moc"
