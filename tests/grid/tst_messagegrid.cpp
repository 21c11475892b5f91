/*
 * Checks what the message grid writes into the real grid model for each received line: cell texts,
 * row numbers, headings, the scrolled row and the frame count in the label. Fixture plays the line
 * processor: it prepares the grid for the line, counts the frame if it was accepted and then posts
 * it. Identifier, format and length come from the fixture's DecodedFrame while the data bytes are
 * read from the line's text, so a test has to keep the two in step. Frame, display base and grid
 * row live on from line to line, and several tests rest on exactly that.
 */
#include "tests/support/gridrig.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <string>

using namespace orvessa;

// Lets DisplayBase be a column type in the data tables. It stands outside the namespaces because
// the macro specialises a template of Qt's.
Q_DECLARE_METATYPE(orvessa::DisplayBase)

namespace {

enum class LineKind { Accepted, Rejected, NoFrame };

// The headings for the decimal base, which a fixture starts with. In hexadecimal the third one
// reads "ID(hex)" after a clear or a change of base but "ID(Hex)" after a wrap, and the tests hold
// the grid to both spellings.
const QStringList kStartupHeader = {"No", "MODE", "ID(Dec)", "RTR", "DLC", "D1", "D2", "D3",
                                    "D4", "D5", "D6", "D7", "D8", "Timestamps (sec)"};

// The identifier is hexadecimal text, as in the line. The data texts are left as a new frame has
// them, so a slot stays empty until a line fills it.
DecodedFrame frameOf(int16_t format, int16_t rtr, const std::string &id, int16_t dlc)
{
    DecodedFrame frame;
    frame.frameFormat = format;
    frame.rtrFlag = rtr;
    frame.idText = id;
    frame.dlc = dlc;
    return frame;
}

struct Fixture : GridRig {
    DecodedFrame frame = frameOf(0, 0, "123", 1);
    int clearEnabled = 0;

    explicit Fixture(int defaultColWidth = GridModel::kDefaultColWidth) : GridRig(defaultColWidth)
    {
        // The callback has to be in place before initMessageGrid, which already calls it once. It
        // captures this, so a Fixture must stay where it was built and not be copied.
        grid.onClearEnabled = [this] { ++clearEnabled; };
        grid.initMessageGrid();
    }

    // The grid's share of one line, in the order the line processor calls it.
    void line(LineKind kind, std::string_view text = "t12310")
    {
        // Runs for every line, even one that is no frame: wrapping and scrolling happen in this
        // step.
        grid.prepareGridForLine();
        if (kind == LineKind::NoFrame)
            return;
        // Counting comes before posting, because posting shows the count in the label, and the
        // label must include the frame at hand.
        if (kind == LineKind::Accepted)
            grid.countAcceptedFrame();
        grid.postFrameToGrid(frame, kind == LineKind::Accepted, text);
    }

    void accept(int frames)
    {
        for (int i = 0; i < frames; ++i)
            line(LineKind::Accepted);
    }

    QStringList row(int r, int cols = kGridCols) const
    {
        QStringList cells;
        for (int c = 0; c < cols; ++c)
            cells << cell(r, c);
        return cells;
    }

    // Number and stamp are among the joined cells, so a row that holds a frame without data bytes
    // does not pass as empty.
    bool rowEmpty(int r) const { return row(r).join(QString()).isEmpty(); }
};

} // namespace

class TstMessageGrid : public QObject {
    Q_OBJECT
private slots:
    void startUp();
    void startUpWidths_data();
    void startUpWidths();
    void cellTexts_data();
    void cellTexts();
    void everyByteValue_data();
    void everyByteValue();
    void missingBytesShowEarlierSlotTexts();
    void rowsNumberedAndLabelFollowsFrameLines();
    void labelCountsOn_data();
    void labelCountsOn();
    void wrap_data();
    void wrap();
    void follow_data();
    void follow();
    void clear();
    void baseSwitch();
    void rowWriteAnnouncedOnce();
};

void TstMessageGrid::startUp()
{
    Fixture f;
    QCOMPARE(f.row(0), kStartupHeader);
    for (int col = 0; col < kGridCols; ++col)
        QCOMPARE(f.model.colAlignment(col), GridControl::kAlignCenterCenter);
    QCOMPARE(f.clearEnabled, 1);
    QVERIFY(f.model.redraw());
    QCOMPARE(f.grid.gridRow(), int16_t(0));
    QCOMPARE(f.grid.msgCount(), 0);
    // Starting up leaves the label alone; it keeps the text it was created with until the first
    // frame line.
    QCOMPARE(f.label2.sets, 0);
}

void TstMessageGrid::startUpWidths_data()
{
    QTest::addColumn<int>("defaultWidth");
    QTest::addColumn<QList<int>>("widths");
    QTest::addRow("default 900 fills the grid less a scroll bar")
        << 900 << QList<int>{540, 540, 900, 450, 450, 378, 378, 378, 378, 378, 378, 378, 378, 1260};
    // From 301: 0.6 gives 180.6, so 181; 0.5 gives 150.5, a tie that goes to the even 150; 1.4
    // gives 421.4, so 421. The data columns take 0.7 of the already rounded 181, which is 126.7
    // and so 127; taken from 301 directly it would be 126.42 and so 126.
    QTest::addRow("301 halved goes to the even 150")
        << 301 << QList<int>{181, 181, 301, 150, 150, 127, 127, 127, 127, 127, 127, 127, 127, 421};
    QTest::addRow("0.7 x the rounded 15 gives 10.5, so 10")
        << 25 << QList<int>{15, 15, 25, 12, 12, 10, 10, 10, 10, 10, 10, 10, 10, 35};
}

void TstMessageGrid::startUpWidths()
{
    QFETCH(int, defaultWidth);
    QFETCH(QList<int>, widths);
    Fixture f(defaultWidth);
    QList<int> actual;
    for (int col = 0; col < kGridCols; ++col)
        actual << f.model.colWidth(col);
    QCOMPARE(actual, widths);
}

void TstMessageGrid::cellTexts_data()
{
    QTest::addColumn<DisplayBase>("base");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rtr");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("dlc");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("cells"); // columns 0 to 12

    // Pads the data cells to eight, so that each case compares all 13 columns before the stamp and
    // thereby also checks that unused data cells stay empty.
    const auto row = [](QStringList head, QStringList data) {
        while (data.size() < 8)
            data << QString();
        return head + data;
    };
    QTest::addRow("standard data frame in Dec") << DisplayBase::Dec << 0 << 0 << "123" << 3 << "t12330A0BFF"
                                                << row({"0", "0", "291", "0", "3"}, {"10", "11", "255"});
    QTest::addRow("standard data frame in Hex") << DisplayBase::Hex << 0 << 0 << "123" << 3 << "t12330A0BFF"
                                                << row({"0", "0", "123", "0", "3"}, {"A", "B", "FF"});
    QTest::addRow("extended data frame in Dec") << DisplayBase::Dec << 1 << 0 << "123" << 2 << "e0000012320102"
                                                << row({"0", "1", "291", "0", "2"}, {"1", "2"});
    QTest::addRow("extended data frame in Hex") << DisplayBase::Hex << 1 << 0 << "123" << 2 << "e0000012320102"
                                                << row({"0", "1", "123", "0", "2"}, {"1", "2"});
    QTest::addRow("remote frame writes no data cell") << DisplayBase::Dec << 0 << 1 << "7FF" << 8 << "T7FF8"
                                                      << row({"0", "0", "2047", "1", "8"}, {});
    QTest::addRow("dlc 0 writes no data cell") << DisplayBase::Dec << 0 << 0 << "7FF" << 0 << "t7FF0AA"
                                               << row({"0", "0", "2047", "0", "0"}, {});
    // Data starts in column 5, so a ninth byte would fall into column 13, the stamp's. The stamp
    // has to win there, which the last check in cellTexts covers.
    QTest::addRow("dlc 9 fills D1-D8") << DisplayBase::Hex << 0 << 0 << "1" << 9 << "t0019010203040506070809"
                                       << row({"0", "0", "1", "0", "9"}, {"1", "2", "3", "4", "5", "6", "7", "8"});
    QTest::addRow("lower-case data digits") << DisplayBase::Dec << 0 << 0 << "1" << 1 << "t0011ff"
                                            << row({"0", "0", "1", "0", "1"}, {"255"});
    // After the five characters "t0012" come "AA", which is 170, and a lone "B", which is read as
    // 11 and not dropped.
    QTest::addRow("a single last digit is read alone") << DisplayBase::Dec << 0 << 0 << "1" << 2 << "t0012AAB"
                                                       << row({"0", "0", "1", "0", "2"}, {"170", "11"});
    // The length says four but the line brings two bytes. The other slots are empty only because
    // this frame has never held data; see missingBytesShowEarlierSlotTexts for a frame that has.
    QTest::addRow("promised bytes never seen stay empty") << DisplayBase::Dec << 0 << 0 << "1" << 4 << "t00140102"
                                                          << row({"0", "0", "1", "0", "4"}, {"1", "2"});
    QTest::addRow("identifier with bit 31 set is unsigned in Dec")
        << DisplayBase::Dec << 1 << 1 << "FFFFFFFF" << 0 << "EFFFFFFFF0"
        << row({"0", "1", "4294967295", "1", "0"}, {});
    QTest::addRow("identifier with bit 31 set in Hex") << DisplayBase::Hex << 1 << 1 << "80000000" << 0
                                                       << "E800000000" << row({"0", "1", "80000000", "1", "0"}, {});
    QTest::addRow("no identifier yet leaves its cell empty") << DisplayBase::Dec << 0 << 0 << "" << 0 << "t"
                                                             << row({"0", "0", "", "0", "0"}, {});
}

void TstMessageGrid::cellTexts()
{
    QFETCH(DisplayBase, base);
    QFETCH(int, format);
    QFETCH(int, rtr);
    QFETCH(QString, id);
    QFETCH(int, dlc);
    QFETCH(QString, line);
    QFETCH(QStringList, cells);
    Fixture f;
    // The grid follows later changes of the fixture's base, so setting it after start-up is enough
    // for the cells. The heading is a different matter, see baseSwitch.
    f.base = base;
    f.frame = frameOf(int16_t(format), int16_t(rtr), id.toStdString(), int16_t(dlc));
    f.line(LineKind::Accepted, line.toStdString());
    QCOMPARE(f.row(1, 13), cells);
    QCOMPARE(f.cell(1, 13), QString("1.000000"));
}

void TstMessageGrid::everyByteValue_data()
{
    QTest::addColumn<DisplayBase>("base");
    QTest::addColumn<int>("radix");
    QTest::addRow("Dec") << DisplayBase::Dec << 10;
    QTest::addRow("Hex") << DisplayBase::Hex << 16;
}

// Eight bytes a line, their digits in upper and lower case, the highest
// byte last so the stamp's column is no part of it.
void TstMessageGrid::everyByteValue()
{
    QFETCH(DisplayBase, base);
    QFETCH(int, radix);
    Fixture f;
    f.base = base;
    f.frame = frameOf(0, 0, "123", 8);
    for (int first = 0; first < 256; first += 8) {
        QString line = "t1238";
        QStringList expected;
        for (int b = first; b < first + 8; ++b) {
            const QString digits = QString("%1").arg(b, 2, 16, QChar('0'));
            // Odd values are written in lower case and even ones in upper case, so 170 arrives as
            // "AA" and 171 as "ab". The line always has two digits, but the cell is expected
            // without the leading zero: "05" shows as "5".
            line += b % 2 ? digits : digits.toUpper();
            expected << QString::number(b, radix).toUpper();
        }
        f.line(LineKind::Accepted, line.toStdString());
        QCOMPARE(f.row(f.grid.gridRow()).mid(kFirstDataCol, 8), expected);
    }
}

void TstMessageGrid::missingBytesShowEarlierSlotTexts()
{
    Fixture f;
    f.frame = frameOf(0, 0, "123", 4);
    f.line(LineKind::Accepted, "t123401020304");
    f.base = DisplayBase::Hex;
    // The first line left "1" to "4" in the frame's slots. This one replaces two and ends at the
    // Z, but its length is still 4, so slots three and four are shown again with their old texts,
    // in the base they were made in.
    f.line(LineKind::Accepted, "t1234AAbbZ"); // two bytes and a digit that is no hex digit
    QCOMPARE(f.row(2).mid(5, 4), (QStringList{"AA", "BB", "3", "4"}));
    QCOMPARE(f.frame.dataText[2].view(), std::string_view("3"));
}

void TstMessageGrid::rowsNumberedAndLabelFollowsFrameLines()
{
    Fixture f;
    f.accept(3);
    QCOMPARE(f.row(3, 2), (QStringList{"2", "0"}));
    QCOMPARE(f.label2.text, std::string("3"));

    const int sets = f.label2.sets;
    // A rejected frame sets the label again, with the count unchanged, and takes no row. A line
    // that is no frame does not touch the label.
    f.line(LineKind::Rejected);
    QCOMPARE(f.label2.sets, sets + 1);
    QCOMPARE(f.label2.text, std::string("3"));
    QVERIFY(f.rowEmpty(4));

    f.line(LineKind::NoFrame);
    QCOMPARE(f.label2.sets, sets + 1);
    QCOMPARE(f.grid.gridRow(), int16_t(3));
}

void TstMessageGrid::labelCountsOn_data()
{
    QTest::addColumn<int>("from"); // MsgCount set before the frames
    QTest::addColumn<int>("frames");
    QTest::addRow("from 0, carrying into a second and a third digit") << 0 << 120;
    QTest::addRow("carrying through every digit") << 99'990 << 20;
    // Five of the six lines are accepted: the third brings the count to the maximum and the fourth
    // takes it past. The rejected fifth line must show the same count as the fourth.
    QTest::addRow("past the maximum to 0") << std::numeric_limits<int32_t>::max() - 3 << 6;
    // Three of the 15 lines are rejected, so twelve count and the last value is exactly 0.
    QTest::addRow("up from below 0") << -12 << 15;
}

// Label2 follows MsgCount frame by frame, also across counts set, cleared
// and shown by rejected frames in between.
void TstMessageGrid::labelCountsOn()
{
    QFETCH(int, from);
    QFETCH(int, frames);
    Fixture f;
    f.accept(7);
    f.grid.setMsgCount(from);
    for (int i = 0; i < frames; ++i) {
        f.line(i % 5 == 4 ? LineKind::Rejected : LineKind::Accepted);
        QCOMPARE(f.label2.text, std::to_string(f.grid.msgCount()));
        // The row is moved back on its own to show that the label depends on the count and not on
        // the row.
        if (f.grid.gridRow() > 100)
            f.grid.setGridRow(1);
    }
    f.grid.onBClearClick();
    // Clearing does not write the label, so it takes this rejected frame to bring the 0 into view.
    f.line(LineKind::Rejected);
    QCOMPARE(f.label2.text, std::string("0"));
    f.accept(1);
    QCOMPARE(f.label2.text, std::string("1"));
}

void TstMessageGrid::wrap_data()
{
    QTest::addColumn<DisplayBase>("base");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("header");
    QTest::addRow("accepted frame, Dec") << DisplayBase::Dec << int(LineKind::Accepted) << "ID(Dec)";
    QTest::addRow("rejected frame, Hex with capital H") << DisplayBase::Hex << int(LineKind::Rejected) << "ID(Hex)";
    QTest::addRow("line that is no frame") << DisplayBase::Dec << int(LineKind::NoFrame) << "ID(Dec)";
}

void TstMessageGrid::wrap()
{
    QFETCH(DisplayBase, base);
    QFETCH(int, kind);
    QFETCH(QString, header);
    Fixture f;
    // Fills the table to its last row. Rows count from 0 in row 1, so the last row's number 4093
    // means that kGridLastRow is 4094.
    f.accept(kGridLastRow);
    QCOMPARE(f.row(kGridLastRow, 1), QStringList{"4093"});
    const int topRow = f.model.topRow();
    f.base = base;

    // With the table full, the next line of any kind clears it and writes the headings in the
    // current base. The grid row restarts at 1, not 0, so an accepted frame goes to row 2 with
    // number "1" and row 1 stays empty. The view is not scrolled.
    f.line(LineKind(kind));
    QCOMPARE(f.row(0, 3), (QStringList{"No", "MODE", header}));
    QVERIFY(f.rowEmpty(kGridLastRow));
    QCOMPARE(f.grid.gridRow(), int16_t(kind == int(LineKind::Accepted) ? 2 : 1));
    QCOMPARE(f.model.topRow(), topRow);

    f.line(LineKind::Accepted);
    QVERIFY(f.rowEmpty(1));
    QCOMPARE(f.row(2, 1), QStringList{"1"});
    // The count runs on through the wrap: 4094 frames, plus one if the wrapping line was accepted,
    // plus the last line, which makes 4096 or 4095.
    QCOMPARE(f.grid.msgCount(), kind == int(LineKind::Accepted) ? 4096 : 4095);
}

void TstMessageGrid::follow_data()
{
    QTest::addColumn<int>("gridRow");
    QTest::addColumn<int>("topRow"); // 0: not set
    QTest::addRow("at 12 the view is left alone") << 12 << 0;
    // The top row is the grid row less 12, and only for grid rows above 12: 13 gives 1, 100 gives
    // 88. The signal is due at 13 even though row 1 is at the top already.
    QTest::addRow("at 13 the first row comes to the top") << 13 << 1;
    QTest::addRow("at 100 row 88 comes to the top") << 100 << 88;
}

void TstMessageGrid::follow()
{
    QFETCH(int, gridRow);
    QFETCH(int, topRow);
    Fixture f;
    f.accept(gridRow);
    // Sends off what filling the rows left pending, so that the spy sees only the effect of the
    // next line. That line is no frame, which pins the scrolling to the preparing step.
    f.model.flushChanges();
    QSignalSpy spy(&f.model, &GridModel::topRowChanged);
    f.line(LineKind::NoFrame);
    f.model.flushChanges();
    if (topRow == 0) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), topRow);
    }
}

void TstMessageGrid::clear()
{
    Fixture f;
    f.frame = frameOf(0, 0, "123", 2);
    f.line(LineKind::Accepted, "t12320102");
    // The length stays 2 while these lines bring one byte, so the second slot keeps "2" all along.
    // It even survives the clear, which resets row, count, top row and table but neither the label
    // nor the frame, and so shows up beside "FF" at the end.
    f.accept(19); // one byte each: the second slot keeps "2"
    f.base = DisplayBase::Hex;
    const int sets = f.label2.sets;

    f.grid.onBClearClick();
    QCOMPARE(f.grid.gridRow(), int16_t(0));
    QCOMPARE(f.grid.msgCount(), 0);
    QCOMPARE(f.model.topRow(), 1);
    QCOMPARE(f.row(0).at(2), QString("ID(hex)"));
    QVERIFY(f.rowEmpty(1));
    QVERIFY(f.rowEmpty(20));
    QCOMPARE(f.label2.sets, sets);
    QCOMPARE(f.label2.text, std::string("20"));
    QCOMPARE(f.frame.dataText[1].view(), std::string_view("2"));

    f.line(LineKind::Accepted, "t1232FF");
    QCOMPARE(f.row(1, 7), (QStringList{"0", "0", "123", "0", "2", "FF", "2"}));
    QCOMPARE(f.label2.text, std::string("1"));
}

void TstMessageGrid::baseSwitch()
{
    Fixture f;
    f.accept(1);
    f.base = DisplayBase::Hex;
    // The click takes the base as it stands, so the base has to be set first. It rewrites the
    // heading alone: row 1 keeps its decimal 291, and only later rows show 123.
    f.grid.onOption2Click();
    QCOMPARE(f.row(0), QStringList(kStartupHeader).replaceInStrings("ID(Dec)", "ID(hex)"));
    f.accept(1);
    QCOMPARE(f.row(1).at(2), QString("291"));
    QCOMPARE(f.row(2).at(2), QString("123"));
    f.base = DisplayBase::Dec;
    f.grid.onOption2Click();
    QCOMPARE(f.row(0).at(2), QString("ID(Dec)"));
}

void TstMessageGrid::rowWriteAnnouncedOnce()
{
    Fixture f;
    f.frame = frameOf(0, 0, "123", 3);
    // Start-up wrote the headings, and these must be announced before the spy is attached. After
    // that the row's many cells may give one signal only, for row 1, and redraw must be on again.
    f.model.flushChanges();
    QSignalSpy spy(&f.model, &GridModel::dataChanged);
    f.line(LineKind::Accepted, "t12330A0BFF");
    f.model.flushChanges();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(spy.at(0).at(1).toModelIndex().row(), 1);
    QVERIFY(f.model.redraw());
}

QTEST_GUILESS_MAIN(TstMessageGrid)
#include "tst_messagegrid.moc"
