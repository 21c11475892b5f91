/*
 * Feeds protocol text into a fake port and checks what the receive chain makes of it in the
 * message table, the two lists and a caption. Spine wires the chain together, with the port's
 * notification passed on to ReceivePath. Two of the tests run the same text through two chains and
 * compare them cell by cell; the others check time stamps and limits on a single chain.
 */
#include "grid/gridmodel.h"
#include "lists/linelistmodel.h"
#include "receive/receivepath.h"
#include "tests/support/fakecommcontrol.h"
#include "tests/support/recorders.h"
#include "tests/support/testclock.h"

#include <QRandomGenerator>
#include <QTest>

using namespace orvessa;

namespace {

// The whole receive side, from the port's notification to the table.
struct Spine {
    // Members are built in the order they stand in, and the later ones are handed the earlier
    // ones, so path has to stay below the model, the caption, the stamp and the lists.
    TestClock clock{1000};
    ElapsedStamp stamp{clock, '.'};
    RecordingCaption label2{"0"};
    ScreenTicker ticker;
    GridModel model{ticker};
    LineListModel list1{SpillSpace(QDir::tempPath()), ticker};
    LineListModel list2{SpillSpace(QDir::tempPath()), ticker};
    ReceivePath path{model, label2, stamp, list1, list2};
    const MessageGrid &table = path.table();
    FakeCommControl comm;

    Spine()
    {
        stamp.setCounterFreq(clock.frequency());
        path.reset();
        // The lambda holds this Spine's address, so a Spine must stay where it was built.
        comm.onComm = [this] { path.onComm(comm); };
        comm.setRThreshold(1);
        comm.open();
    }

    QString cell(int row, int col) const { return QString::fromStdString(model.textMatrix(row, col)); }
    QStringList cells() const
    {
        QStringList cells;
        // Row 0 is the heading and gridRow() itself is included. The columns end before kStampCol,
        // so comparisons do not depend on the clock.
        for (int row = 0; row <= table.gridRow(); ++row)
            for (int col = 0; col < kStampCol; ++col)
                cells << cell(row, col);
        return cells;
    }
};

// Nine line ends make 7 messages: the line starting with x and the empty line give none, while the
// bare t at the end counts.
const QByteArray kStream = "t12330A0BFF\rT7FF8\r  e0000012320102 \rx12345\r\r"
                           "t1234AABB\rE1FFFFFFF0\rt0019010203040506070809\rt\r";

} // namespace

class TstReceiveSpine : public QObject {
    Q_OBJECT
private slots:
    void chunkingChangesNothing_data();
    void chunkingChangesNothing();
    void oneReadingStampsBothViews();
    void anyBytesAreSafe();
    void resetLeavesNothingBehind();
};

void TstReceiveSpine::chunkingChangesNothing_data()
{
    QTest::addColumn<int>("chunkSize");
    for (int size : {1, 2, 3, 7, 1024})
        QTest::addRow("chunks of %d", size) << size;
}

void TstReceiveSpine::chunkingChangesNothing()
{
    QFETCH(int, chunkSize);
    Spine whole;
    whole.comm.feed(kStream.toStdString());
    Spine cut;
    for (qsizetype at = 0; at < kStream.size(); at += chunkSize)
        cut.comm.feed(kStream.mid(at, chunkSize).toStdString());

    QCOMPARE(cut.table.msgCount(), 7);
    QCOMPARE(cut.cells(), whole.cells());
    // T7FF8 is the second message; 0x7FF is 2047, so a new chain shows decimal.
    QCOMPARE(cut.cell(2, 2), QString("2047"));
    QCOMPARE(cut.cell(3, 6), QString("2"));
}

// The counter is read once a line end: List2's item and the table's row of
// the same line show that reading, and the next line shows the next one
// (this clock moves a second at every reading).
void TstReceiveSpine::oneReadingStampsBothViews()
{
    Spine s;
    s.path.options() = {false, true, true, false, false, DisplayBase::Hex};
    s.comm.feed("t1230\rt4560\rx\rt7891AA\r");
    QCOMPARE(s.list2.count(), size_t(4));
    QCOMPARE(QByteArray(s.list2.item(0).data(), qsizetype(s.list2.item(0).size())), QByteArray("t1230   1.000000"));
    QCOMPARE(QByteArray(s.list2.item(3).data(), qsizetype(s.list2.item(3).size())), QByteArray("t7891AA   4.000000"));
    QCOMPARE(s.cell(1, kStampCol), QString("1.000000"));
    QCOMPARE(s.cell(2, kStampCol), QString("2.000000"));
    // The line x took the third reading but no row, so row 3 shows the fourth.
    QCOMPARE(s.cell(3, kStampCol), QString("4.000000"));
    QCOMPARE(s.clock.now, 4000);
}

// Random bytes, weighted towards the protocol's own, with the check boxes
// and filter boxes changing between chunks.
void TstReceiveSpine::anyBytesAreSafe()
{
    // Three of the 32 characters are a CR. With three bytes in four drawn from here, a line ends
    // about every 14 bytes.
    static constexpr char kAlphabet[] = "tTeE0123456789abcdefABCDEFG \r\r\r\n";
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(20240131);
    Spine s;
    for (int chunk = 0; chunk < 3000; ++chunk) {
        // One draw sets all the switches: bits 1 to 16 the options, 32 the number base, 64 to 512
        // the filter.
        const quint32 bits = random.generate();
        s.path.options() = {bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16),
                            bits & 32 ? DisplayBase::Hex : DisplayBase::Dec};
        FilterSettings &filter = s.path.filter();
        filter.allId = bits & 64;
        filter.idChecked = {bool(bits & 128), bool(bits & 256)};
        filter.idText[0] = bits & 512 ? "" : "7FF";
        std::string bytes;
        const int size = int(random.bounded(1, 1025));
        for (int i = 0; i < size; ++i) {
            const quint32 pick = random.bounded(4);
            bytes.push_back(pick == 0 ? char(random.bounded(256)) : kAlphabet[random.bounded(int(sizeof kAlphabet) - 1)]);
        }
        if (chunk % 500 == 0)
            bytes.append(5000, 'e'); // longer than the line buffer
        s.comm.feed(bytes);
        QVERIFY(s.path.assembler().lineLen() >= 0 && s.path.assembler().lineLen() <= kMaxLineLength);
        QVERIFY(s.table.gridRow() >= 0 && s.table.gridRow() <= kGridLastRow);
        QVERIFY(s.path.processor().frame().dlc >= 0 && s.path.processor().frame().dlc <= kMaxLengthDigit);
    }
    // Without these two checks a chain that took in nothing would pass as well.
    QVERIFY(s.table.msgCount() > 0);
    QVERIFY(s.list2.count() > 0);
}

// A chain reset after use, lists emptied, must behave as a new one: lines
// that keep earlier decoded fields and a line left half received show any
// state the reset missed.
void TstReceiveSpine::resetLeavesNothingBehind()
{
    Spine used;
    used.path.options() = {true, true, true, true, false, DisplayBase::Hex};
    used.path.table().onOption2Click();
    used.path.filter() = {false, {true, true}, {"7FF", "123"}};
    // The text ends inside a line. If reset() kept that t12, the probe's first line would read
    // t12e instead of e.
    used.comm.feed(kStream.toStdString() + "T7FF8\rt12");
    used.path.reset();
    used.list1.clear();
    used.list2.clear();
    Spine fresh;

    const std::string probe = "e\rt1\r5\rt1231\rE00000042\r";
    for (Spine *s : {&used, &fresh}) {
        // Set on both chains, so that List2 fills on either side and can be compared.
        s->path.options().list2View = true;
        s->comm.feed(probe);
    }
    QCOMPARE(used.cells(), fresh.cells());
    QCOMPARE(used.table.msgCount(), fresh.table.msgCount());
    QCOMPARE(used.label2.text, fresh.label2.text);
    QCOMPARE(used.model.topRow(), fresh.model.topRow());
    // Equal chains could still both be wrong, so the heading is also held to decimal, although the
    // used chain ran in Hex.
    QCOMPARE(used.cell(0, kIdCol), QString("ID(Dec)"));
    QCOMPARE(used.list2.count(), fresh.list2.count());
    for (size_t i = 0; i < fresh.list2.count(); ++i)
        QCOMPARE(used.list2.item(i), fresh.list2.item(i));
}

QTEST_GUILESS_MAIN(TstReceiveSpine)
#include "tst_receivespine.moc"
