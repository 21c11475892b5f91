/*
 * Drives the bus overview through the complete program: each test builds its own ProgramRig,
 * clicks controls by object name, feeds text frames in and reads back the statistics, the table
 * model or the wire. The tests share no state, so they can run in any order. Traffic goes through
 * rig.send with a condition on the overview's totals, so the checks after it see counts that have
 * arrived. The totals are read directly, while table rows are mostly read after refreshNow.
 */
#include "tests/support/programrig.h"
#include "ui/overview.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

using namespace orvessa;

// The bus overview in the whole program, with a pseudo-terminal as the converter.
class TstOverview : public QObject {
    Q_OBJECT
private slots:
    void buttonAndShortcutOpenTheWindow();
    void countsEveryFrameWhateverTheMainFilter();
    void sentFramesAreTx();
    void clearKeepsResetAndOpeningRestart();
    void reconnectContinuesWithoutTheGap();
    void filterBoxTakesOnlyWhatReads();
    void headerClicksSortBothWays();

private:
    static Overview &overview(ProgramRig &rig) { return rig.program().overview; }
    // Finds the row by direction and identifier as displayed, since the same identifier can occur
    // as both Rx and Tx. The index holds only while the order of the rows stays the same.
    static int rowOf(ProgramRig &rig, const QString &dir, const QString &id)
    {
        OverviewModel &model = overview(rig).model();
        // Brings the rows up to the current statistics first, so a frame just counted can be
        // found.
        overview(rig).refreshNow();
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.index(r, OverviewModel::Dir).data().toString() == dir
                && model.index(r, OverviewModel::Id).data().toString() == id)
                return r;
        // Callers use -1 as proof that no such row is shown, as after Reset.
        return -1;
    }
    static QString cell(ProgramRig &rig, int row, int column)
    {
        return overview(rig).model().index(row, column).data().toString();
    }
};

void TstOverview::buttonAndShortcutOpenTheWindow()
{
    ProgramRig rig;
    // The main window has to be on screen before its button is tried and focus is moved about.
    QVERIFY(QTest::qWaitForWindowExposed(&rig.program().form1));
    auto *button = rig.control<QPushButton>("cmdOverview");
    QVERIFY(button);
    QCOMPARE(button->text(), "Bus Overview");
    QVERIFY(!overview(rig).isVisible());
    button->click();
    QVERIFY(QTest::qWaitForWindowExposed(&overview(rig)));
    QCOMPARE(overview(rig).objectName(), "Overview");
    for (const char *name : {"OverviewGrid", "OverviewTotals", "OverviewPlot", "OverviewFilter", "OverviewReset"})
        QVERIFY2(overview(rig).findChild<QWidget *>(name), name);
    QCOMPARE(overview(rig).findChild<QPushButton *>("OverviewReset")->text(), "Reset");
    // Not modal: the main window stays usable.
    QVERIFY(!overview(rig).isModal());
    overview(rig).hide();
    rig.program().form1.activateWindow();
    // Qt delivers a window's shortcuts only while that window is active, so the key press further
    // down depends on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&rig.program().form1));
    // From the port's text field too, which would take Ctrl+B for its cursor.
    auto *combo = rig.control<QComboBox>("Combo1");
    combo->setFocus();
    QTRY_VERIFY(combo->lineEdit()->hasFocus());
    QTest::keyClick(combo->lineEdit(), Qt::Key_B, Qt::ControlModifier);
    QTRY_VERIFY(overview(rig).isVisible());
}

void TstOverview::countsEveryFrameWhateverTheMainFilter()
{
    ProgramRig rig;
    // The main window lets only 7E8 into its table; the overview sees all.
    rig.control<QCheckBox>("chkAllId")->setChecked(false);
    rig.control<QLineEdit>("CANIdTxt(0)")->setText("7E8");
    rig.control<QCheckBox>("chkCANIdTxt(0)")->setChecked(true);
    rig.click("Command4");
    QVERIFY(rig.comm().isOpen());
    rig.click("cmdOverview");
    std::string burst;
    // One round is 10 + 11 + 6 + 6 = 33 characters: a standard data frame, an extended one without
    // data, a standard remote frame and a line that is no frame. The data byte counts the rounds.
    for (int i = 0; i < 200; ++i)
        burst += "t1A02" + QString::asprintf("%02X", i & 0xFF).toStdString() + "00\re18FEF1000\rT7E80\rnoise\r";
    // The noise line ends each round, so once 200 of them are counted every frame before them has
    // been handled too.
    QVERIFY(rig.send(burst, [&] { return overview(rig).stats().totals().noFrames == 200; }));
    const BusTotals &t = overview(rig).stats().totals();
    QCOMPARE(t.frames, uint64_t(600));
    // Both the t and the T lines have standard identifiers, giving 2 x 200; the remote frames are
    // counted here and again as remote.
    QCOMPARE(t.standard, uint64_t(400));
    QCOMPARE(t.extended, uint64_t(200));
    QCOMPARE(t.remote, uint64_t(200));
    // Bytes include the carriage returns and the noise lines: 200 x 33 = 6600.
    QCOMPARE(t.bytes, uint64_t(burst.size()));
    const int row = rowOf(rig, "Rx", "1A0");
    QVERIFY(row >= 0);
    QCOMPARE(cell(rig, row, OverviewModel::Count), "200");
    // The row shows the newest data: the last round has i = 199, which is C7.
    QCOMPARE(cell(rig, row, OverviewModel::B0), "C7");
    QCOMPARE(cell(rig, rowOf(rig, "Rx", "18FEF100"), OverviewModel::Kind), "ext");
    QCOMPARE(cell(rig, rowOf(rig, "Rx", "7E8"), OverviewModel::Kind), "std RTR");
    // 1A0 is not let through by the main window's filter of 7E8, and the tooltip of the identifier
    // tells so.
    QVERIFY(overview(rig).model().index(row, OverviewModel::Id).data(Qt::ToolTipRole).toString().contains("holds it back"));
    const QString totals = overview(rig).findChild<QLabel *>("OverviewTotals")->text();
    QVERIFY2(totals.contains("Received: 600 frames"), qPrintable(totals));
    QVERIFY2(totals.contains("Lines that were no frames: 200"), qPrintable(totals));
    QVERIFY2(totals.contains("of " + QLocale::system().toString(92160) + "/s"), qPrintable(totals));
}

void TstOverview::sentFramesAreTx()
{
    ProgramRig rig;
    rig.click("Command4");
    rig.click("smdSendCANMsg");
    auto *send = rig.program().form2.findChild<QPushButton *>("SendCmd");
    send->click();
    send->click();
    // Each click puts the six characters t0000 and a carriage return on the wire, so two make 12.
    QCOMPARE(rig.readWire(12), std::string("t0000\rt0000\r"));
    const int row = rowOf(rig, "Tx", "000");
    QVERIFY(row >= 0);
    QCOMPARE(cell(rig, row, OverviewModel::Count), "2");
    QCOMPARE(overview(rig).stats().totals().sentFrames, uint64_t(2));
    QCOMPARE(overview(rig).stats().totals().sentBytes, uint64_t(12));
    // Sent frames have totals of their own and leave the received count at zero.
    QCOMPARE(overview(rig).stats().totals().frames, uint64_t(0));
}

void TstOverview::clearKeepsResetAndOpeningRestart()
{
    ProgramRig rig;
    rig.click("Command4");
    QVERIFY(rig.send("t1000\rt1000\r", [&] { return overview(rig).stats().totals().frames == 2; }));
    // The totals can be up to date before the main window enables its button, so the click waits
    // for it.
    QTRY_VERIFY(rig.control<QPushButton>("bClear")->isEnabled());
    rig.click("bClear");
    QCOMPARE(overview(rig).stats().totals().frames, uint64_t(2));
    overview(rig).findChild<QPushButton *>("OverviewReset")->click();
    QCOMPARE(overview(rig).stats().totals().frames, uint64_t(0));
    QCOMPARE(rowOf(rig, "Rx", "100"), -1);
    // Makes the count nonzero again; otherwise the zero after reopening would prove nothing.
    QVERIFY(rig.send("t1000\r", [&] { return overview(rig).stats().totals().frames == 1; }));
    rig.click("Command4"); // closes
    rig.click("Command4"); // opens: a new start
    QVERIFY(rig.comm().isOpen());
    QCOMPARE(overview(rig).stats().totals().frames, uint64_t(0));
}

void TstOverview::reconnectContinuesWithoutTheGap()
{
    ProgramRig rig;
    rig.nameByLink();
    rig.click("Command4");
    QVERIFY(rig.send("t1000\r", [&] { return overview(rig).stats().totals().frames == 1; }));
    // Gives the two frames a real interval, well under the limit checked at the end.
    QTest::qWait(20);
    QVERIFY(rig.send("t1000\r", [&] { return overview(rig).stats().totals().frames == 2; }));
    rig.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.comm().isOpen(), kWait);
    // Longer than the 500 ms limit below, so an interval measured across the loss would fail that
    // check as well as the count.
    QTest::qWait(600);
    rig.plugIn();
    QTRY_VERIFY_WITH_TIMEOUT(rig.comm().isOpen(), kWait);
    // The third frame adds to the two from before the loss: a reconnect keeps the counts, unlike
    // closing and opening by hand.
    QVERIFY(rig.send("t1000\r", [&] { return overview(rig).stats().totals().frames == 3; }));
    const BusRow &row = overview(rig).stats().row(0);
    QCOMPARE(row.count, uint64_t(3));
    // The one interval before the loss; the one across it is left out.
    QCOMPARE(row.intervals.count(), uint64_t(1));
    QVERIFY2(row.intervals.maxNs() < 500'000'000, qPrintable(QString::number(row.intervals.maxNs())));
}

void TstOverview::filterBoxTakesOnlyWhatReads()
{
    ProgramRig rig;
    rig.click("Command4");
    rig.click("cmdOverview");
    QVERIFY(rig.send("t1000\rt2000\rt3000\r", [&] { return overview(rig).stats().totals().frames == 3; }));
    auto *filter = overview(rig).findChild<QLineEdit *>("OverviewFilter");
    auto *problem = overview(rig).findChild<QLabel *>("OverviewFilterProblem");
    filter->setText("100-2FF");
    overview(rig).refreshNow();
    QCOMPARE(overview(rig).model().rowCount(), 2);
    QVERIFY(problem->text().isEmpty());
    // The trailing comma makes the text unreadable. The last readable filter stays in force, so
    // 100 and 200 are still shown and 300 is not.
    filter->setText("100-2FF,");
    QVERIFY2(problem->text().contains("missing"), qPrintable(problem->text()));
    overview(rig).refreshNow();
    QCOMPARE(overview(rig).model().rowCount(), 2);
    filter->setText("");
    // No refreshNow here: emptying the box must itself bring back all three rows.
    QCOMPARE(overview(rig).model().rowCount(), 3);
}

void TstOverview::headerClicksSortBothWays()
{
    ProgramRig rig;
    rig.click("Command4");
    rig.click("cmdOverview");
    QVERIFY(QTest::qWaitForWindowExposed(&overview(rig)));
    // The counts 1, 2 and 3 rise with the identifiers, so ascending by count looks like the
    // starting order and descending is its exact reverse.
    QVERIFY(rig.send("t1000\rt2000\rt2000\rt3000\rt3000\rt3000\r",
                     [&] { return overview(rig).stats().totals().frames == 6; }));
    overview(rig).refreshNow();
    QHeaderView *header = overview(rig).findChild<QTableView *>("OverviewGrid")->horizontalHeader();
    auto ids = [&] {
        QStringList shown;
        for (int r = 0; r < overview(rig).model().rowCount(); ++r)
            shown << cell(rig, r, OverviewModel::Id);
        return shown;
    };
    QCOMPARE(ids(), (QStringList{"100", "200", "300"}));
    // A point just inside the left edge of the Count section, in the coordinates of the header's
    // viewport, which is what receives the clicks.
    const QPoint count(header->sectionViewportPosition(OverviewModel::Count) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, count);
    QCOMPARE(ids(), (QStringList{"100", "200", "300"}));
    // The first click leaves the order unchanged, so only the indicator shows that sorting moved
    // to this column.
    QCOMPARE(header->sortIndicatorSection(), int(OverviewModel::Count));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, count);
    QCOMPARE(ids(), (QStringList{"300", "200", "100"}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

// Supplies main with a QApplication, which the widgets need; the moc include follows because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TstOverview)
#include "tst_overview.moc"
