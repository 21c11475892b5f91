/*
 * Feeds text lines to a CanLineProcessor over a real grid and checks which of them are counted,
 * shown or ignored. The gate is open while all ids or at least one box is chosen; with it closed a
 * line leaves no trace. Past the gate, a line that is no frame still lets the grid follow or wrap,
 * a rejected frame also refreshes the label, and an accepted one is counted and gets a row. A
 * change to f.filter holds from the next line on.
 */
#include "receive/canlineprocessor.h"
#include "tests/support/gridrig.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace orvessa;

namespace {

struct Fixture : GridRig {
    FilterSettings filter;
    // Declared after filter because it is constructed from it, and members are initialised in the
    // order of their declaration.
    CanLineProcessor processor{grid, filter};

    Fixture() { grid.initMessageGrid(); }

    void lines(const QStringList &texts)
    {
        for (const QString &text : texts)
            processor.processCanLine(text.toLatin1().toStdString());
    }
};

} // namespace

class TstCanLineProcessor : public QObject {
    Q_OBJECT
private slots:
    void filter_data();
    void filter();
    void closedGateIgnoresLines();
    void trimming_data();
    void trimming();
    void lineThatIsNoFrameStillFollows();
    void msgCountWraps();
};

void TstCanLineProcessor::filter_data()
{
    QTest::addColumn<bool>("allId");
    QTest::addColumn<bool>("box0");
    QTest::addColumn<bool>("box1");
    QTest::addColumn<QString>("text0");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("accepted");

    for (const char *line : {"t1230", "T7FF8", "e0000012320102", "E1FFFFFFF0"})
        QTest::addRow("start-up settings accept %s", line) << true << false << false << "000" << "000" << line << true;
    QTest::addRow("all ids wins over a box") << true << true << false << "7FF" << "000" << "t1230" << true;
    QTest::addRow("box 0 with 000 accepts t0000") << false << true << false << "000" << "000" << "t0000" << true;
    // Identifiers are compared by value, so the box text 000 matches three zero digits and eight
    // alike.
    QTest::addRow("box 0 with 000 accepts e000000000")
        << false << true << false << "000" << "000" << "e000000000" << true;
    QTest::addRow("box 0 with 000 rejects t1230") << false << true << false << "000" << "000" << "t1230" << false;
    QTest::addRow("box 1 alone: 7FF accepts t7FF0") << false << false << true << "000" << "7FF" << "t7FF0" << true;
    QTest::addRow("box 1 alone: 7FF accepts t7ff0") << false << false << true << "000" << "7FF" << "t7ff0" << true;
    QTest::addRow("box 1 alone: 7FF accepts e000007FF0")
        << false << false << true << "000" << "7FF" << "e000007FF0" << true;
    QTest::addRow("box 1 alone: 7FF rejects t7FE0") << false << false << true << "000" << "7FF" << "t7FE0" << false;
    // Box 0 would match 7FE, but it is not checked, so its text must not count.
    QTest::addRow("box 1 alone ignores box 0") << false << false << true << "7FE" << "7FF" << "t7FE0" << false;
    // 07ff and 7FF are both 2047; case and leading zeros play no part.
    QTest::addRow("pasted lower case still compares") << false << true << false << "07ff" << "000" << "t7FF0" << true;
    QTest::addRow("both boxes: 100 accepted") << false << true << true << "100" << "200" << "t1000" << true;
    QTest::addRow("both boxes: 200 accepted") << false << true << true << "100" << "200" << "e000002000" << true;
    QTest::addRow("both boxes: 300 rejected") << false << true << true << "100" << "200" << "t3000" << false;
    // A checked box whose text is empty or not hex makes the filter pass everything instead of
    // nothing.
    QTest::addRow("empty box of mode 3 lets all through") << false << true << false << "" << "7FF" << "t3000" << true;
    QTest::addRow("one empty box of mode 2 lets all through")
        << false << true << true << "100" << "" << "t3000" << true;
    QTest::addRow("pasted non-hex box lets all through") << false << false << true << "000" << "7FG" << "t3000" << true;
    // A lone t counts as a frame whose identifier is still empty. Empty is not taken as 0, or the
    // box text 000 would match it.
    QTest::addRow("no identifier yet matches no box") << false << true << false << "000" << "000" << "t" << false;
    QTest::addRow("no identifier yet, all ids accepts") << true << false << false << "000" << "000" << "t" << true;
}

void TstCanLineProcessor::filter()
{
    QFETCH(bool, allId);
    QFETCH(bool, box0);
    QFETCH(bool, box1);
    QFETCH(QString, text0);
    QFETCH(QString, text1);
    QFETCH(QString, line);
    QFETCH(bool, accepted);
    Fixture f;
    f.filter = {allId, {box0, box1}, {text0.toStdString(), text1.toStdString()}};
    f.lines({line});
    QCOMPARE(f.grid.msgCount(), accepted ? 1 : 0);
    QCOMPARE(f.grid.gridRow(), int16_t(accepted ? 1 : 0));
    // A rejected frame refreshes the label too, hence one set in either case.
    QCOMPARE(f.label2.sets, 1);
    QCOMPARE(f.cell(1, 0), accepted ? QString("0") : QString());
}

void TstCanLineProcessor::closedGateIgnoresLines()
{
    Fixture f;
    // Fills the table, so that a line let through the gate would wrap it and clear the last row.
    for (int i = 0; i < kGridLastRow; ++i)
        f.lines({"t1230"});
    f.filter.allId = false;
    const int sets = f.label2.sets;
    f.model.flushChanges();
    QSignalSpy tops(&f.model, &GridModel::topRowChanged);
    // A frame, a line that is no frame and an empty line: with allId off and no box checked, none
    // of them may reach the grid.
    f.lines({"t1230", "x1", ""});
    f.model.flushChanges();
    QCOMPARE(f.grid.msgCount(), int(kGridLastRow));
    QCOMPARE(f.label2.sets, sets);
    QCOMPARE(tops.count(), 0);
    QCOMPARE(f.cell(kGridLastRow, 0), QString("4093")); // no wrap

    f.filter.idChecked[1] = true; // one box is enough to open the gate
    // x1 is no frame, yet passing the open gate is enough to wrap the table.
    f.lines({"x1"});
    QCOMPARE(f.cell(kGridLastRow, 0), QString());
}

void TstCanLineProcessor::trimming_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isFrame");
    QTest::addColumn<QString>("d1");
    // The byte is looked up by its offset in the trimmed line: AB there gives 171.
    QTest::addRow("blanks around are trimmed, bytes read from the trimmed line") << "  t1231AB  " << true << "171";
    QTest::addRow("blanks around t1230") << " t1230 " << true << "";
    QTest::addRow("a tab is no blank") << "\tt1231AB" << false << "";
    // The last pair is A and a tab. It must not be read as a single digit A, which would show 10.
    QTest::addRow("a trailing tab stays, so the byte is unreadable") << "t1231A\t" << true << "";
    QTest::addRow("only blanks") << "    " << false << "";
}

void TstCanLineProcessor::trimming()
{
    QFETCH(QString, line);
    QFETCH(bool, isFrame);
    QFETCH(QString, d1);
    Fixture f;
    f.lines({line});
    QCOMPARE(f.grid.msgCount(), isFrame ? 1 : 0);
    if (isFrame) {
        QCOMPARE(QString::fromStdString(f.processor.frame().idText), QString("123"));
        QCOMPARE(f.cell(1, 5), d1);
    }
}

void TstCanLineProcessor::lineThatIsNoFrameStillFollows()
{
    Fixture f;
    for (int i = 0; i < 13; ++i)
        f.lines({"t1230"});
    const int sets = f.label2.sets;
    f.model.flushChanges();
    QSignalSpy tops(&f.model, &GridModel::topRowChanged);
    // The grid stands at row 13, so the line asks for top row 13 - 12 = 1. The signal comes
    // although the top row is 1 already.
    f.lines({"x12345"});
    f.model.flushChanges();
    QCOMPARE(tops.count(), 1);
    QCOMPARE(tops.at(0).at(0).toInt(), 1);
    QCOMPARE(f.label2.sets, sets);
    QCOMPARE(f.grid.msgCount(), 13);
    QCOMPARE(f.grid.gridRow(), int16_t(13));
}

void TstCanLineProcessor::msgCountWraps()
{
    Fixture f;
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    f.grid.setMsgCount(kMax);
    // Box 0 takes 7FF, so t1230 is rejected and leaves the count at its maximum. t7FF0 is then
    // accepted and moves it on to 0, not to a negative number.
    f.filter = {false, {true, false}, {"7FF", "000"}};
    f.lines({"t1230"});
    QCOMPARE(f.grid.msgCount(), kMax);
    f.lines({"t7FF0"});
    QCOMPARE(f.grid.msgCount(), 0);
    QCOMPARE(f.label2.text, std::string("0"));
    // The row does not depend on the count: the first accepted frame goes to row 1 here too.
    QCOMPARE(f.cell(1, 2), QString("2047"));
}

QTEST_GUILESS_MAIN(TstCanLineProcessor)
#include "tst_canlineprocessor.moc"
