/*
 * Feeds chunks of bytes to LineAssembler and checks its three outputs. The first list gets one
 * item per chunk, showing the bytes as numbers; the second list and the sink get the lines, cut at
 * carriage returns. Options decide what the lists take, while the sink gets lines even when both
 * lists are off. Fixture wires the parts together, and the tests change its options between
 * chunks.
 */
#include "receive/lineassembler.h"
#include "lists/linelistmodel.h"
#include "tests/support/fakecommcontrol.h"
#include "tests/support/gridrig.h"

#include <QTest>

using namespace orvessa;

// Lets DisplayBase serve as a test column. It has to stand outside any namespace and before the
// first use as a column.
Q_DECLARE_METATYPE(orvessa::DisplayBase)

namespace {

class RecordingSink final : public LineSink {
public:
    QByteArrayList lines;
    void processCanLine(std::string_view lineText) override
    {
        // The bytes are copied, as the view need not outlive the call.
        lines << QByteArray(lineText.data(), qsizetype(lineText.size()));
    }
};

// The order of the members matters: they are built from top to bottom, and the assembler is given
// both lists, the sink, the stamp and the options, so it comes last. It sees later changes to
// options, which the tests rely on.
struct Fixture {
    TestClock clock{1000};
    ElapsedStamp stamp{clock, '.'};
    ScreenTicker ticker;
    LineListModel list1{SpillSpace(QDir::tempPath()), ticker};
    LineListModel list2{SpillSpace(QDir::tempPath()), ticker};
    RecordingSink sink;
    ReceiveOptions options;
    LineAssembler assembler{list1, list2, sink, stamp, options};

    // With this rate and the clock above, the first line end is stamped 1.000000 and the second
    // 2.000000, as the expected items show.
    Fixture() { stamp.setCounterFreq(1000); }

    void feed(const QByteArrayList &chunks)
    {
        // One call per chunk, since where the stream is cut decides the items of the first list.
        // The size is passed along, so bytes of value 0 do not end a chunk.
        for (const QByteArray &chunk : chunks)
            assembler.receiveChunk(std::string_view(chunk.constData(), size_t(chunk.size())));
    }

    static QByteArrayList items(const ListStore &list)
    {
        QByteArrayList out;
        for (size_t i = 0; i < list.count(); ++i)
            out << QByteArray(list.item(i).data(), qsizetype(list.item(i).size()));
        return out;
    }
};

} // namespace

class TstLineAssembler : public QObject {
    Q_OBJECT
private slots:
    void list1Items_data();
    void list1Items();
    void lines_data();
    void lines();
    void twoLinesInOneChunk_data();
    void twoLinesInOneChunk();
    void lineLimit_data();
    void lineLimit();
    void startUpOptionsFillNoList();
    void fixDataFreezesList1Only();
    void insertOnTopAppliesToNewItemsOnly();
    void onlyDataEventsAreRead();
    void clearLineDropsThePartialLine();
};

void TstLineAssembler::list1Items_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<DisplayBase>("base");
    QTest::addColumn<bool>("timeStamp");
    QTest::addColumn<QByteArrayList>("items");

    // An item is the number of bytes, " =>", then each byte followed by a blank: two digits in
    // Hex, unpadded in Dec. The carriage return is shown and counted too, hence 6 for "t1230".
    QTest::addRow("t1230 in Hex") << QByteArrayList{"t1230\r"} << DisplayBase::Hex << false
                                  << QByteArrayList{"6 =>74 31 32 33 30 0D "};
    QTest::addRow("t1230 in Dec") << QByteArrayList{"t1230\r"} << DisplayBase::Dec << false
                                  << QByteArrayList{"6 =>116 49 50 51 48 13 "};
    QTest::addRow("a line split over two chunks") << QByteArrayList{"t12", "30\r"} << DisplayBase::Hex << false
                                                  << QByteArrayList{"3 =>74 31 32 ", "3 =>33 30 0D "};
    QTest::addRow("bytes 0, 7 and 255") << QByteArrayList{QByteArray("\x00\x07\xff", 3)} << DisplayBase::Dec << false
                                        << QByteArrayList{"3 =>0 7 255 "};
    QTest::addRow("bytes 0, 7 and 255 in Hex") << QByteArrayList{QByteArray("\x00\x07\xff", 3)} << DisplayBase::Hex
                                               << false << QByteArrayList{"3 =>00 07 FF "};
    QTest::addRow("empty chunk") << QByteArrayList{""} << DisplayBase::Dec << false << QByteArrayList{"0 =>"};
    // With stamps on, three blanks are added even if there is no line end and thus no stamp to
    // follow them.
    QTest::addRow("empty chunk with stamp") << QByteArrayList{""} << DisplayBase::Dec << true
                                            << QByteArrayList{"0 =>   "};
    // Two line ends in one chunk leave room for one stamp, that of the last. Of the four blanks
    // before it, one belongs to the byte 74.
    QTest::addRow("stamp of the last line end") << QByteArrayList{"t1\rt2\rt"} << DisplayBase::Hex << true
                                                << QByteArrayList{"7 =>74 31 0D 74 32 0D 74    2.000000"};
    QTest::addRow("no line end: three blanks and no stamp") << QByteArrayList{"t1", "\r"} << DisplayBase::Hex << true
                                                            << QByteArrayList{"2 =>74 31    ", "1 =>0D    1.000000"};
}

void TstLineAssembler::list1Items()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(DisplayBase, base);
    QFETCH(bool, timeStamp);
    QFETCH(QByteArrayList, items);
    Fixture f;
    f.options.list1View = true;
    f.options.base = base;
    f.options.timeStamp = timeStamp;
    f.feed(chunks);
    QCOMPARE(Fixture::items(f.list1), items);
}

void TstLineAssembler::lines_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addRow("a line over three chunks") << QByteArrayList{"t1", "23", "0\r"} << QByteArrayList{"t1230"};
    QTest::addRow("carriage return alone gives an empty line") << QByteArrayList{"\r"} << QByteArrayList{""};
    // A line feed is an ordinary byte that opens the following line. The last one here waits for a
    // carriage return, so it is not delivered.
    QTest::addRow("line feed starts the next line")
        << QByteArrayList{"t1230\r\nt4560\r\n"} << QByteArrayList{"t1230", "\nt4560"};
    QTest::addRow("no line end, no line") << QByteArrayList{"t1230", "\n"} << QByteArrayList{};
    QTest::addRow("every byte but 13 is kept")
        << QByteArrayList{QByteArray("\x00\xff\t \x0b\r", 6)} << QByteArrayList{QByteArray("\x00\xff\t \x0b", 5)};
}

void TstLineAssembler::lines()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArrayList, lines);
    Fixture f;
    f.options.list2View = true;
    f.feed(chunks);
    QCOMPARE(f.sink.lines, lines);
    // The stamp is off by default, so the second list holds the same bare lines as the sink.
    QCOMPARE(Fixture::items(f.list2), lines);
}

void TstLineAssembler::twoLinesInOneChunk_data()
{
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<QByteArrayList>("list2");
    QTest::addRow("in the order received") << false
                                           << QByteArrayList{"t1230   1.000000", "t4560   2.000000"};
    QTest::addRow("newest first on top") << true << QByteArrayList{"t4560   2.000000", "t1230   1.000000"};
}

void TstLineAssembler::twoLinesInOneChunk()
{
    QFETCH(bool, onTop);
    QFETCH(QByteArrayList, list2);
    Fixture f;
    // Set by position: both views and the stamp on, then onTop, fixData off and Hex. Reordering
    // the members of ReceiveOptions would change what this line means.
    f.options = {true, true, true, onTop, false, DisplayBase::Hex};
    f.feed({"t1230\rt4560\r"});
    QCOMPARE(Fixture::items(f.list2), list2);
    // onTop turns round the list and not the sink, which gets lines as received. Both lists end
    // with the same 2.000000, so a line end takes one stamp for the two of them.
    QCOMPARE(f.sink.lines, (QByteArrayList{"t1230", "t4560"}));
    QCOMPARE(Fixture::items(f.list1), QByteArrayList{"12 =>74 31 32 33 30 0D 74 34 35 36 30 0D    2.000000"});
}

void TstLineAssembler::lineLimit_data()
{
    QTest::addColumn<int>("length");
    QTest::addRow("4001 bytes delivered whole") << 4001;
    QTest::addRow("4002 bytes cut to 4001") << 4002;
    QTest::addRow("5000 bytes cut to 4001") << 5000;
}

void TstLineAssembler::lineLimit()
{
    QFETCH(int, length);
    Fixture f;
    f.options.list1View = true;
    QByteArray stream;
    // Running digits make a cut at the wrong place visible.
    for (int i = 0; i < length; ++i)
        stream.append(char('0' + i % 10));
    stream.append("\rt1230\r");
    QByteArrayList chunks;
    // Cut into pieces of 1024 bytes, so a long line builds up over several calls: 4001 digits and
    // the 7 bytes after them make four chunks.
    for (qsizetype at = 0; at < stream.size(); at += 1024)
        chunks << stream.mid(at, 1024);
    f.feed(chunks);

    QCOMPARE(f.sink.lines.size(), 2);
    // What exceeds the limit is dropped up to the carriage return and does not turn into a line of
    // its own; the line after it arrives whole.
    QCOMPARE(f.sink.lines.at(0), stream.left(kMaxLineLength));
    QCOMPARE(f.sink.lines.at(1), QByteArray("t1230"));
    qsizetype counted = 0;
    // Adds up the numbers in front of " =>". The sum equals the stream, so the first list shows
    // the dropped bytes as well.
    for (const QByteArray &item : Fixture::items(f.list1))
        counted += item.left(item.indexOf(' ')).toInt();
    QCOMPARE(counted, stream.size());
}

void TstLineAssembler::startUpOptionsFillNoList()
{
    Fixture f;
    f.feed({"t1230\rt45", "60\r"});
    QCOMPARE(f.sink.lines, (QByteArrayList{"t1230", "t4560"}));
    QCOMPARE(f.list1.count(), size_t(0));
    QCOMPARE(f.list2.count(), size_t(0));
}

void TstLineAssembler::fixDataFreezesList1Only()
{
    Fixture f;
    f.options.list1View = f.options.list2View = true;
    f.feed({"t1\r"});
    // Set after the assembler was built and after a first chunk, so the option must take effect
    // between chunks.
    f.options.fixData = true;
    f.feed({"t2\r"});
    QCOMPARE(f.list1.count(), size_t(1));
    QCOMPARE(Fixture::items(f.list2), (QByteArrayList{"t1", "t2"}));
    QCOMPARE(f.sink.lines.size(), 2);
}

void TstLineAssembler::insertOnTopAppliesToNewItemsOnly()
{
    Fixture f;
    f.options.list1View = f.options.list2View = true;
    f.options.insertOnTop = true;
    f.feed({"a\r", "b\r"});
    f.options.insertOnTop = false;
    f.feed({"c\r"});
    // "b" went above "a"; with the option off, "c" goes to the end and the earlier items keep
    // their places.
    QCOMPARE(Fixture::items(f.list2), (QByteArrayList{"b", "a", "c"}));
    QCOMPARE(Fixture::items(f.list1), (QByteArrayList{"2 =>98 13 ", "2 =>97 13 ", "2 =>99 13 "}));
}

void TstLineAssembler::onlyDataEventsAreRead()
{
    Fixture f;
    f.options.list1View = true;
    FakeCommControl comm;
    comm.pending = "t1230\r";
    // Any event other than kEvReceive must leave the input unread, so that the bytes are still
    // there when the receive event comes.
    comm.event = 1;
    f.assembler.onComm(comm);
    QCOMPARE(comm.pending, std::string("t1230\r"));
    QCOMPARE(f.list1.count(), size_t(0));
    QVERIFY(f.sink.lines.isEmpty());

    comm.event = CommControl::kEvReceive;
    f.assembler.onComm(comm);
    QVERIFY(comm.pending.empty());
    QCOMPARE(f.sink.lines, QByteArrayList{"t1230"});
}

void TstLineAssembler::clearLineDropsThePartialLine()
{
    Fixture f;
    f.feed({"t12"});
    QCOMPARE(f.assembler.lineLen(), int16_t(3));
    // Without this the next chunk would complete the old beginning and give "t1230".
    f.assembler.clearLine();
    f.feed({"30\r"});
    QCOMPARE(f.sink.lines, QByteArrayList{"30"});
    // A delivered line leaves the length at 0, ready for the next one.
    QCOMPARE(f.assembler.lineLen(), int16_t(0));
}

QTEST_GUILESS_MAIN(TstLineAssembler)
#include "tst_lineassembler.moc"
