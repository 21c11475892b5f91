/*
 * Checks how a frame sender turns the window's twelve fields, or a free text, into one line on the
 * port, and what it logs and counts on the way. fields() lays a row's texts over the defaults,
 * Window announces them to the sender, and a send is then judged by three copies of the line: the
 * returned one is bare, the port's ends in a carriage return and the log's ends in a blank. The
 * tests that send build their own port and sender, so no log or refusal count passes from one row
 * to the next.
 */
#include "tests/support/fakecommcontrol.h"
#include "transmit/framecomposer.h"
#include "transmit/framesender.h"

#include <QTest>

using namespace orvessa;

namespace {

// The fields as the window opens, with the given texts laid over them.
FieldTexts fields(const QStringList &head, const QStringList &data = {})
{
    // The order is identifier, mode, rtr, dlc and then the eight data bytes, and the field index
    // constants have to agree with it.
    FieldTexts f = {"000", "0", "0", "0", "00", "00", "00", "00", "00", "00", "00", "00"};
    // A head holds at most four texts and data at most eight. A short list leaves the remaining
    // defaults, while an empty string replaces its default: {"000", ""} means an empty mode, not
    // mode 0.
    for (int i = 0; i < head.size(); ++i)
        f[size_t(i)] = head[i].toStdString();
    for (int i = 0; i < data.size(); ++i)
        f[size_t(kFirstDataField + i)] = data[i].toStdString();
    return f;
}

// The sender as the window uses it: the letter follows every field change.
struct Window {
    FakeCommControl comm;
    // Stays below comm, because members are initialised in the order they are declared and the
    // sender is built on the port.
    FrameSender sender {comm};
    FieldTexts texts = fields({});

    // The port starts out open, so a test that needs a closed one closes it itself.
    Window() { comm.open(); }
    void set(const FieldTexts &f)
    {
        // Announces all the fields, not just the changed ones. The letter moves on a mode or rtr
        // announcement, so texts stored without one would go out under the previous letter.
        texts = f;
        for (int i = 0; i < kFieldCount; ++i)
            sender.fieldChanged(i, texts);
    }
    // True sends the line composed from the fields; with false the third argument goes out
    // instead.
    std::optional<std::string> sendFields() { return sender.send(true, texts, ""); }
};

} // namespace

// Qt Test runs the private slots as tests and takes a slot ending in _data as the row source of
// the slot it is named after, so the two names of a pair must change together.
class TstFrameSender : public QObject {
    Q_OBJECT
private slots:
    void letter_data();
    void letter();
    void letterFollowsOnlyModeAndRtr();
    void composedFrame_data();
    void composedFrame();
    void failedSendLeavesEverything_data();
    void failedSendLeavesEverything();
    void freeText_data();
    void freeText();
    void logIsEmptiedPastLimit();
    void busyLineRefusalsAreCounted();
};

// Mode and rtr are read by different rules: mode 5 counts as standard, but rtr 5 counts as remote.
// An empty text reads as 0, and 1x reads as its leading 1.
void TstFrameSender::letter_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("rtr");
    QTest::addColumn<QString>("letter");
    QTest::addRow("standard data") << "0" << "0" << "t";
    QTest::addRow("standard remote") << "0" << "1" << "T";
    QTest::addRow("extended data") << "1" << "0" << "e";
    QTest::addRow("extended remote") << "1" << "1" << "E";
    QTest::addRow("empty mode is standard") << "" << "0" << "t";
    QTest::addRow("empty rtr is data") << "1" << "" << "e";
    QTest::addRow("mode 5 is standard") << "5" << "1" << "T";
    QTest::addRow("rtr 5 is remote") << "0" << "5" << "T";
    QTest::addRow("leading number read leniently") << "1x" << "0" << "e";
}

void TstFrameSender::letter()
{
    QFETCH(QString, mode);
    QFETCH(QString, rtr);
    QFETCH(QString, letter);
    // This is the free function, not the sender's member of the same name, so the result rests on
    // the two texts alone.
    QCOMPARE(QString(QChar(framePrefix(mode.toStdString(), rtr.toStdString()))), letter);
}

// The fields say extended remote from the start, yet announcing the identifier and dlc leaves the
// letter at t. Announcing rtr reads the mode as well, so t becomes E in one step. reset() returns
// to t although the texts still hold rtr 1.
void TstFrameSender::letterFollowsOnlyModeAndRtr()
{
    FakeCommControl comm;
    FrameSender sender(comm);
    FieldTexts f = fields({"000", "1", "1"});
    sender.fieldChanged(kIdField, f);
    sender.fieldChanged(kDlcField, f);
    QCOMPARE(sender.framePrefix(), 't');
    sender.fieldChanged(kRtrField, f);
    QCOMPARE(sender.framePrefix(), 'E');
    f[kModeField] = "0";
    sender.fieldChanged(kModeField, f);
    QCOMPARE(sender.framePrefix(), 'T');
    sender.reset();
    QCOMPARE(sender.framePrefix(), 't');
}

void TstFrameSender::composedFrame_data()
{
    QTest::addColumn<QStringList>("head");
    QTest::addColumn<QStringList>("data");
    QTest::addColumn<QString>("line");
    QTest::addRow("fields as opened") << QStringList {} << QStringList {} << "t0000";
    // Reads as t, identifier 123, length 2, then the bytes 11 and 22; the other six data fields
    // are left out.
    QTest::addRow("standard data, two bytes") << QStringList {"123", "0", "0", "2"}
                                              << QStringList {"11", "22"} << "t12321122";
    QTest::addRow("remote frame carries no bytes at dlc 8") << QStringList {"7FF", "0", "1", "8"}
                                                           << QStringList {"11", "22"} << "T7FF8";
    // An extended identifier is filled to eight digits, 123 to 00000123, and the byte 5 to 05.
    QTest::addRow("extended data, one byte") << QStringList {"123", "1", "0", "1"} << QStringList {"5"}
                                             << "e00000123105";
    QTest::addRow("extended remote") << QStringList {"1FFFFFFF", "1", "1", "0"} << QStringList {}
                                     << "E1FFFFFFF0";
    // The cut keeps the last three digits, F78, and drops the leading ones.
    QTest::addRow("eight digits cut to standard width")
        << QStringList {"12345F78", "0", "0", "0"} << QStringList {} << "tF780";
    QTest::addRow("dlc 0 ends after the length") << QStringList {"100"} << QStringList {} << "t1000";
    // An empty byte goes out as 00 and A as 0A, so the length always matches the digits that
    // follow.
    QTest::addRow("bytes filled and cut to two") << QStringList {"000", "0", "0", "3"}
                                                 << QStringList {"", "A", "BC"} << "t0003000ABC";
    QTest::addRow("all eight bytes") << QStringList {"001", "0", "0", "8"}
                                     << QStringList {"1", "2", "3", "4", "5", "6", "7", "8"}
                                     << "t0018" "0102030405060708";
    // Width and letter follow separate rules: mode 5 fills the identifier to eight digits but
    // keeps the standard letter.
    QTest::addRow("mode 5 gives width 8 under a standard letter")
        << QStringList {"123", "5", "0", "0"} << QStringList {} << "t000001230";
    // The same empty dlc makes a data frame fail, as failedSendLeavesEverything() shows.
    QTest::addRow("remote frame with empty dlc has no length")
        << QStringList {"7FF", "0", "1", ""} << QStringList {} << "T7FF";
    // An 11-bit identifier ends at 7FF; the composer fits the number of digits and does not judge
    // the value.
    QTest::addRow("standard id above 7FF goes as composed")
        << QStringList {"FFF", "0", "0", "0"} << QStringList {} << "tFFF0";
}

void TstFrameSender::composedFrame()
{
    QFETCH(QStringList, head);
    QFETCH(QStringList, data);
    QFETCH(QString, line);
    Window w;
    w.set(fields(head, data));
    const auto sent = w.sendFields();
    QVERIFY(sent);
    QCOMPARE(QString::fromStdString(*sent), line);
    // Comparing the whole vector also shows that one send makes exactly one write, carriage return
    // included.
    QCOMPARE(w.comm.written, std::vector<std::string> {line.toStdString() + '\r'});
    QCOMPARE(QString::fromStdString(w.sender.log()), line + ' ');
}

// The first three rows fail at the port with usable fields; the others fail while the line is
// composed, on an open and idle port.
void TstFrameSender::failedSendLeavesEverything_data()
{
    QTest::addColumn<QStringList>("head");
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<bool>("refuseWrite");
    QTest::addColumn<bool>("lineBusy");
    QTest::addRow("port closed or paused") << QStringList {} << false << false << false;
    QTest::addRow("write refused") << QStringList {} << true << true << false;
    QTest::addRow("line busy") << QStringList {} << true << false << true;
    // letter_data() still gets a letter from an empty mode or rtr, but a send needs both filled
    // in.
    QTest::addRow("empty mode") << QStringList {"000", ""} << true << false << false;
    QTest::addRow("empty rtr") << QStringList {"000", "0", ""} << true << false << false;
    QTest::addRow("empty dlc in a data frame") << QStringList {"000", "0", "0", ""} << true << false << false;
    QTest::addRow("dlc 9 in a data frame") << QStringList {"000", "0", "0", "9"} << true << false << false;
    QTest::addRow("dlc not a number") << QStringList {"000", "0", "0", "x"} << true << false << false;
}

// A send that fails writes, returns and logs nothing; the free text fails
// only where the port does.

void TstFrameSender::failedSendLeavesEverything()
{
    QFETCH(QStringList, head);
    QFETCH(bool, portOpen);
    QFETCH(bool, refuseWrite);
    QFETCH(bool, lineBusy);
    Window w;
    // Goes out while the port still works, so the wire and the log hold something that the failing
    // send could disturb.
    QVERIFY(w.sender.send(false, w.texts, "before"));
    if (!portOpen)
        w.comm.close();
    w.comm.refuseOutput = refuseWrite;
    w.comm.lineBusy = lineBusy;
    w.set(fields(head));

    QVERIFY(!w.sendFields());
    QCOMPARE(w.comm.written, std::vector<std::string> {"before\r"});
    QCOMPARE(w.sender.log(), std::string("before "));
    const bool portFails = !portOpen || refuseWrite || lineBusy;
    // Runs after the wire and log checks because it adds to both when it succeeds. In the busy row
    // it is the second refusal, hence the 2 below.
    QCOMPARE(!w.sender.send(false, w.texts, "free"), portFails);
    // Only a busy line counts as a refusal; the rest end the send silently.
    QCOMPARE(w.sender.refusedCount(), uint64_t(lineBusy ? 2 : 0));
}

void TstFrameSender::freeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("wire");
    QTest::addRow("sent unchanged") << "t1232AABB" << QByteArray("t1232AABB");
    QTest::addRow("empty sends a lone carriage return") << "" << QByteArray();
    QTest::addRow("latin-1 characters as their bytes") << "caf\u00e9" << QByteArray("caf\xe9");
    // The last character takes two UTF-16 units in a QString but becomes a single question mark.
    QTest::addRow("others become a question mark") << "\u20ac1\U0001F600" << QByteArray("?1?");
}

void TstFrameSender::freeText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, wire);
    Window w;
    // The empty mode would stop a send of the fields, so success here shows that free text does
    // not depend on them.
    const auto sent = w.sender.send(false, fields({"000", ""}), toWireBytes(text));
    QVERIFY(sent);
    QCOMPARE(QByteArray::fromStdString(*sent), wire);
    QCOMPARE(w.comm.written, std::vector<std::string> {wire.toStdString() + '\r'});
    QCOMPARE(QByteArray::fromStdString(w.sender.log()), wire + ' ');
}

void TstFrameSender::logIsEmptiedPastLimit()
{
    Window w;
    const std::string nineteen(19, 'x'); // with its blank, 200 lines fill the log to 4000
    for (int i = 0; i < 200; ++i)
        QVERIFY(w.sender.send(false, w.texts, nineteen));
    QCOMPARE(w.sender.log().size(), size_t(4000));

    // An empty text still logs its blank, which takes the log from 4000 to 4001 characters. The
    // whole log is then dropped, the newest line included, while the port has received all 201
    // lines.
    QVERIFY(w.sender.send(false, w.texts, ""));
    QVERIFY(w.sender.log().empty());
    QCOMPARE(w.comm.written.size(), size_t(201));

    // One line can pass the limit by itself: 4000 characters and the blank make 4001. The next
    // line is logged as usual.
    QVERIFY(w.sender.send(false, w.texts, std::string(4000, 'y')));
    QVERIFY(w.sender.log().empty());
    QVERIFY(w.sender.send(false, w.texts, "t0000"));
    QCOMPARE(w.sender.log(), std::string("t0000 "));
    w.sender.clearLog();
    QVERIFY(w.sender.log().empty());
}

// The count the user is told of: refusals for a busy line, until reset or
// until the window loads again.
void TstFrameSender::busyLineRefusalsAreCounted()
{
    struct Watcher final : SendWatcher {
        std::vector<std::string> sent;
        int refused = 0;
        // Copies the line, since a string_view does not own its characters.
        void lineSent(std::string_view line) override { sent.emplace_back(line); }
        void sendRefused() override { ++refused; }
    } watcher;
    Window w;
    // The watcher is declared before the window, so it outlives the sender that is given its
    // address.
    w.sender.setWatcher(&watcher);
    QCOMPARE(w.sender.refusedNotice(), std::string());
    w.comm.lineBusy = true;
    QVERIFY(!w.sendFields());
    QCOMPARE(w.sender.refusedNotice(), std::string("Line busy: 1 send refused"));
    QVERIFY(!w.sender.send(false, w.texts, std::string(30000, 'x')));
    QCOMPARE(w.sender.refusedNotice(), std::string("Line busy: 2 sends refused"));

    w.comm.lineBusy = false;
    // A send that succeeds does not clear the count, which is a running total rather than a
    // streak.
    QVERIFY(w.sendFields());
    QCOMPARE(w.sender.refusedCount(), uint64_t(2));
    // Whoever watches the sends is told the same.
    QCOMPARE(watcher.refused, 2);
    QCOMPARE(watcher.sent, std::vector<std::string>{"t0000"});
    QCOMPARE(w.sender.log(), std::string("t0000 "));
    QCOMPARE(w.comm.written, std::vector<std::string> {"t0000\r"});

    // A line busy only at the moment of the send refused it: the send asks once.
    w.comm.busyAnswers = 1;
    QVERIFY(!w.sendFields());
    QCOMPARE(w.sender.refusedCount(), uint64_t(3));
    QCOMPARE(w.comm.written.size(), size_t(1));

    w.sender.resetRefused();
    QCOMPARE(w.sender.refusedNotice(), std::string());
    // One more refusal first, so that the zero after reset() is not just left over from
    // resetRefused().
    w.comm.lineBusy = true;
    QVERIFY(!w.sendFields());
    w.sender.reset();
    QCOMPARE(w.sender.refusedCount(), uint64_t(0));
}

// Needs no display, as it runs on a QCoreApplication. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstFrameSender)
#include "tst_framesender.moc"
