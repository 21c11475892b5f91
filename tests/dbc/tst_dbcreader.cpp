/*
 * Reads DBC text and files and checks the messages, signals and errors that come out. Short texts
 * go straight to readDbc, which returns messages and errors side by side, so a fault costs what it
 * touches and the rest still loads. Files mostly go through DbcDatabase::addFile, which reports on
 * each file and lets a later one replace messages of an earlier one; find() then looks a message
 * up by identifier and kind. Expected errors are a line number and a fragment, compared in order,
 * which fixes where a fault is reported but not its full wording.
 */
#include "dbc/dbcdatabase.h"

#include <QDir>
#include <QTest>

using namespace orvessa;

namespace {

// The directory comes from the build as a macro. The same string serves as the file's name in the
// database, so tests can compare against it.
std::string dataFile(const QString &name) { return QDir(ORVESSA_DBC_DATA).filePath(name).toStdString(); }

// The names keep the order of the messages, so comparing the lists checks the order too.
QStringList messageNames(const std::vector<DbcMessage> &messages)
{
    QStringList names;
    for (const DbcMessage &m : messages)
        names << QString::fromStdString(m.name);
    return names;
}

// "line: what" of each error, to compare with the fragments a row expects.
void compareErrors(const std::vector<DbcError> &errors, const QStringList &expected)
{
    QStringList got;
    for (const DbcError &e : errors)
        got << QString::number(e.line) + ": " + QString::fromStdString(e.what);
    // The counts must match first, because the loop uses the same index for both lists. A failure
    // here returns from this helper only, and the calling test runs on.
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        const QString line = expected[i].section(' ', 0, 0);
        const QString fragment = expected[i].section(' ', 1);
        QVERIFY2(got[i].startsWith(line + ": ") && got[i].contains(fragment),
                 qPrintable(got[i] + " is not " + expected[i]));
    }
}

const DbcSignal &signal(const DbcMessage &m, const char *name)
{
    // There is no signal to refer to when the name is unknown, so the program ends instead of
    // returning. The reference points into the message, which must outlive it.
    const int index = m.signalIndex(name);
    if (index < 0)
        qFatal("no signal %s", name);
    return m.signalList[size_t(index)];
}

// One unsigned byte at bit 0, complete with its line break, so it can be added to any text as
// exactly one line. Its name is always S, so using it twice in one message is an error.
const char *kSignal = " SG_ S : 0|8@1+ (1,0) [0|0] \"\" E\n";

} // namespace

class TestDbcReader : public QObject {
    Q_OBJECT

private slots:
    void realFiles_data();
    void realFiles();
    void errorFile();
    void errorsInText_data();
    void errorsInText();
    void commentsTablesAndAttributes();
    void cycleTimes();
    void encodings();
    void extendedMultiplexing();
    void laterFileReplaces();
    void unreadableFile();
};

void TestDbcReader::realFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("signalCount");
    // This column counts messages, while the one after it counts signals: gm has 5 multiplexed
    // messages, and 111 of its 125 signals are Motorola.
    QTest::addColumn<int>("multiplexed");
    QTest::addColumn<int>("motorola");

    QTest::addRow("gm") << "gm_global_a_high_voltage_management.dbc" << 12 << 125 << 5 << 111;
    QTest::addRow("tesla") << "tesla_powertrain.dbc" << 6 << 74 << 0 << 0;
    QTest::addRow("toyota") << "toyota_prius_2010_pt.dbc" << 26 << 78 << 0 << 78;
}

void TestDbcReader::realFiles()
{
    QFETCH(QString, file);
    QFETCH(int, messages);
    QFETCH(int, signalCount);
    QFETCH(int, multiplexed);
    QFETCH(int, motorola);
    DbcDatabase db;
    const DbcFileReport &report = db.addFile(dataFile(file));
    // Printed before the check, as a failing QVERIFY would tell only that there were errors, not
    // which.
    for (const DbcError &e : report.errors)
        qWarning("%s", e.text().c_str());
    QVERIFY(report.errors.empty());
    QCOMPARE(report.messages, messages);
    QCOMPARE(int(db.messageCount()), messages);
    // The underscore is needed because Qt defines the plain word signals as a macro.
    int signals_ = 0, muxed = 0, big = 0;
    for (const DbcMessage *m : db.messages()) {
        signals_ += int(m->signalList.size());
        muxed += m->multiplexed;
        for (const DbcSignal &s : m->signalList)
            big += s.order == ByteOrder::Motorola;
    }
    QCOMPARE(signals_, signalCount);
    QCOMPARE(muxed, multiplexed);
    QCOMPARE(big, motorola);
}

void TestDbcReader::errorFile()
{
    QFile f(QString::fromStdString(dataFile("errors.dbc")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The second argument is the name that errors carry, so they say errors.dbc and not the whole
    // path.
    const DbcFile file = readDbc(f.readAll().toStdString(), "errors.dbc");
    QCOMPARE(messageNames(file.messages), QStringList {"Good"});
    for (const DbcError &e : file.errors)
        QCOMPARE(e.file, std::string("errors.dbc"));
    QCOMPARE(QString::fromStdString(file.errors.front().text()),
             "errors.dbc:6: message BadOrder (0x65) left out: it cannot be read whole");
    compareErrors(file.errors, {
        "6 BadOrder (0x65) left out",
        "7 signal B: expected the byte order and sign after '@' (1+, 1-, 0+ or 0-), found \"2+\"",
        "10 Beyond (0x66) left out",
        "11 signal D: expected the signal's 8 bits from bit 12 to lie within the message's 2 bytes",
        "13 expected an 11-bit identifier (up to 2047) or a 29-bit one marked by bit 31, found 2048",
        "16 expected ':' after the message's name, found \"8\"",
        "19 NoParen (0x68) left out",
        "20 signal G: expected ')' after the offset, found \"[\"",
        "22 Later (0x69) left out",
        "24 expected one multiplexor signal (M) in the message for the multiplexed signal Mux",
        "26 expected ';' at the end of the CM_ statement",
        "27 expected pairs of a whole number and a string, found \"2\"",
        "28 AfterAll (0x6A) left out",
        "30 expected a keyword such as BO_, SG_, CM_ or VAL_ at the start of a statement, found \"garbage\"",
        "31 expected a float signal of 32 bits; I has 8",
        "32 expected a closing '\"'",
        "32 expected ';' at the end of the CM_ statement",
    });
}

void TestDbcReader::errorsInText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QStringList>("errors");

    const QByteArray bo = "BO_ 1 A: 8 E\n";
    QTest::addRow("empty file") << QByteArray() << QStringList {} << QStringList {};
    // The length 8 is given because the third byte is zero and would otherwise end the text.
    QTest::addRow("binary junk") << QByteArray("\x01\xff\x00\x80 :|@", 8) << QStringList {}
                                 << QStringList {"1 expected a keyword"};
    QTest::addRow("signal before any message") << QByteArray(kSignal) + bo + kSignal << QStringList {"A"}
                                               << QStringList {"1 expected a BO_ line before the signal"};
    QTest::addRow("junk after the sender") << QByteArray("BO_ 1 A: 8 E x\n") + kSignal + bo + kSignal
                                           << QStringList {"A"}
                                           << QStringList {"1 expected the end of the line after the sender"};
    QTest::addRow("message of 65 bytes") << QByteArray("BO_ 1 A: 65 E\n") << QStringList {}
                                         << QStringList {"1 the message's length in bytes (0 to 64), found \"65\""};
    // A bad signal takes its whole message along, so one fault gives two errors: the message's
    // line and the signal's.
    QTest::addRow("factor 0") << bo + " SG_ S : 0|8@1+ (0,0) [0|0] \"\" E\n" << QStringList {}
                              << QStringList {"1 A (0x1) left out", "2 signal S: expected a factor other than 0"};
    QTest::addRow("two signals of one name") << bo + kSignal + kSignal << QStringList {}
                                             << QStringList {"1 left out", "3 one signal of each name"};
    QTest::addRow("identifier twice: the later stays") << bo + kSignal + "BO_ 1 B: 8 E\n" + kSignal
                                                       << QStringList {"B"}
                                                       << QStringList {"3 B replaces A of line 1 as 0x1"};
    // 2047 is 0x7FF, the largest 11-bit value; 2048 has neither 11 bits nor the mark of an
    // extended identifier in bit 31.
    QTest::addRow("standard identifier 0x800 is skipped, 0x7FF loaded")
        << QByteArray("BO_ 2047 A: 8 E\nBO_ 2048 B: 8 E\n") << QStringList {"A"}
        << QStringList {"2 expected an 11-bit identifier"};
    // The name alone decides. Its signal of 8 bits could not fit into 0 bytes, yet no error is
    // expected, and the message after it loads.
    QTest::addRow("the home of signals of no message, whatever its identifier")
        << QByteArray("BO_ 472 VECTOR__INDEPENDENT_SIG_MSG: 0 E\n") + kSignal + bo << QStringList {"A"}
        << QStringList {};
    // 3758096384 is 0xE0000000: without the mark in bit 31, 0x60000000 is left, which is above
    // 0x1FFFFFFF.
    QTest::addRow("extended identifier beyond 29 bits")
        << QByteArray("BO_ 3758096384 A: 8 E\n") << QStringList {} << QStringList {"1 found 3758096384"};
    // Z says m1 but not whether X or Y selects it, and only an SG_MUL_VAL_ statement could tell.
    QTest::addRow("two multiplexors, m1 without SG_MUL_VAL_")
        << bo + " SG_ X M : 0|4@1+ (1,0) [0|0] \"\" E\n SG_ Y M : 4|4@1+ (1,0) [0|0] \"\" E\n"
                " SG_ Z m1 : 8|8@1+ (1,0) [0|0] \"\" E\n"
        << QStringList {} << QStringList {"1 left out", "4 found 2 and no SG_MUL_VAL_"};
    // X is there only for a value of Y, and Y only for a value of X, so neither could be read
    // first.
    QTest::addRow("multiplexors in a ring")
        << bo + " SG_ X m1M : 0|4@1+ (1,0) [0|0] \"\" E\n SG_ Y m1M : 4|4@1+ (1,0) [0|0] \"\" E\n"
                "SG_MUL_VAL_ 1 X Y 1-1;\nSG_MUL_VAL_ 1 Y X 1-1;\n"
        << QStringList {} << QStringList {"1 depend on each other in a ring", "1 left out"};
    QTest::addRow("SG_MUL_VAL_ names no multiplexor")
        << bo + " SG_ X : 0|4@1+ (1,0) [0|0] \"\" E\n SG_ Y m1 : 4|4@1+ (1,0) [0|0] \"\" E\n"
                "SG_MUL_VAL_ 1 Y X 1-1;\n"
        << QStringList {} << QStringList {"1 left out", "3 expected the multiplexor X of the signal Y"};
    // Here the statement's own line, 4, is named. The message goes as well: the reader does not
    // fall back on the m1 of the signal.
    QTest::addRow("SG_MUL_VAL_ range backwards")
        << bo + " SG_ X M : 0|4@1+ (1,0) [0|0] \"\" E\n SG_ Y m1 : 4|4@1+ (1,0) [0|0] \"\" E\n"
                "SG_MUL_VAL_ 1 Y X 5-2;\n"
        << QStringList {} << QStringList {"1 left out", "4 expected ranges of multiplexor values such as 3-5"};
    QTest::addRow("SG_MUL_VAL_ without ranges")
        << bo + " SG_ X M : 0|4@1+ (1,0) [0|0] \"\" E\n SG_ Y m1 : 4|4@1+ (1,0) [0|0] \"\" E\n"
                "SG_MUL_VAL_ 1 Y X ;\n"
        << QStringList {} << QStringList {"1 left out", "4 expected ranges of multiplexor values such as 3-5 after"};
    QTest::addRow("double of 32 bits") << bo + kSignal + "SIG_VALTYPE_ 1 S : 2;\n" << QStringList {}
                                       << QStringList {"1 left out", "3 expected a double signal of 64 bits"};
    // An unknown type spoils only its statement and A stays, whereas a known type that does not
    // fit the signal, as in the row above, costs the message.
    QTest::addRow("value type 3") << bo + kSignal + "SIG_VALTYPE_ 1 S : 3;\n" << QStringList {"A"}
                                  << QStringList {"3 expected the value type 0 (integer), 1 (float) or 2"};
    // Skipping has to cope with a node list that runs on to a second line and with a last
    // statement that has no semicolon.
    QTest::addRow("statements of unknown kinds are skipped")
        << QByteArray("VERSION \"x\"\nBU_: A\n\tB\nBA_DEF_ BO_ \"X\" STRING ;\nEV_ V: 0 [0|1] \"\" 0 1 DUMMY "
                      "Vector__XXX;\nBO_TX_BU_ 1 : A,B;\nSIG_GROUP_ 1 G 1 : S;\n")
               + bo + kSignal + "FILTER x y\n"
        << QStringList {"A"} << QStringList {};
    QTest::addRow("cycle time of a signal or node says nothing of the message")
        << bo + kSignal + "BA_ \"GenMsgCycleTime\" SG_ 1 S 10;\nBA_ \"GenMsgCycleTime\" BU_ E 10;\n"
        << QStringList {"A"} << QStringList {};
    // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit number, while the -1 beside
    // it needs a sign; one table must take both.
    QTest::addRow("value text of the largest unsigned 64-bit value")
        << bo + " SG_ W : 0|64@1+ (1,0) [0|0] \"\" E\nVAL_ 1 W 18446744073709551615 \"SNA\" -1 \"x\";\n"
        << QStringList {"A"} << QStringList {};
    // The quoted text has lines that look like a message and a signal, and escaped quotes that
    // must not end it. Reading line by line would load B.
    QTest::addRow("a string over several lines hides keywords")
        << bo + kSignal + "CM_ SG_ 1 S \"first\nBO_ 2 B: 8 E\n SG_ T : 0|8@1+ (1,0) [0|0] \\\"\\\" E\";\n"
        << QStringList {"A"} << QStringList {};
}

void TestDbcReader::errorsInText()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, loaded);
    QFETCH(QStringList, errors);
    // The view carries its length, so a zero byte inside the text does not cut it short.
    const DbcFile file = readDbc(std::string_view(text.constData(), size_t(text.size())), "t.dbc");
    QCOMPARE(messageNames(file.messages), loaded);
    compareErrors(file.errors, errors);
}

void TestDbcReader::commentsTablesAndAttributes()
{
    DbcDatabase db;
    const DbcFileReport &report = db.addFile(dataFile("comments.dbc"));
    QVERIFY(report.errors.empty());
    QCOMPARE(report.messages, 3);
    QCOMPARE(db.messageCount(), size_t(3));

    const DbcMessage *lights = db.find(0x321, false);
    QVERIFY(lights);
    // The last line of the comment looks like a statement but must stay text; the count of 3
    // messages above confirms that.
    QCOMPARE(lights->comment, std::string("Lamp states.\nSent by the body controller\nBO_ 1 NotAMessage: 8 Body"));
    QCOMPARE(lights->cycleTimeMs, std::optional<int>(100));
    QCOMPARE(lights->sender, std::string("Body"));
    const DbcSignal &gear = signal(*lights, "Gear");
    QCOMPARE(gear.comment, std::string("Selected gear;\n0 is park."));
    QCOMPARE(gear.receivers, (std::vector<std::string> {"Dash", "Body"}));
    QCOMPARE(*gear.valueText(3), std::string("D"));
    // A value without a text gives a null pointer, even when it lies within the signal's range as
    // 4 does here, so callers must check before using it.
    QCOMPARE(gear.valueText(4), nullptr);
    QCOMPARE(gear.maximum, 5.0);
    const DbcSignal &headlights = signal(*lights, "Headlights");
    QCOMPARE(*headlights.valueText(1), std::string("On"));
    QCOMPARE(*headlights.valueText(0), std::string("Off"));

    // The kind is part of the key: 0x322 is found as an extended identifier and not as a standard
    // one.
    const DbcMessage *wipers = db.find(0x322, true);
    QVERIFY(wipers);
    QVERIFY(!db.find(0x322, false));
    QCOMPARE(wipers->cycleTimeMs, std::optional<int>(20));
    QVERIFY(!wipers->beyondClassic());

    const DbcMessage *longFrame = db.find(0x400, false);
    QVERIFY(longFrame);
    QVERIFY(longFrame->beyondClassic());
    QCOMPARE(longFrame->cycleTimeMs, std::nullopt);
    // Tail reaches byte 64, the end of the longest message the reader takes.
    QCOMPARE(int(signal(*longFrame, "Tail").placement.byteEnd), 64);

    for (const DbcMessage *m : db.messages())
        QVERIFY(m->name != "VECTOR__INDEPENDENT_SIG_MSG");
}

void TestDbcReader::cycleTimes()
{
    // A has no value of its own and takes the default of 50, B sets 10, and C sets 0, which
    // overrides the default rather than falling back on it.
    const DbcFile file = readDbc("BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 3600000;\n"
                                 "BA_DEF_DEF_ \"GenMsgCycleTime\" 50;\n"
                                 "BO_ 1 A: 8 E\nBO_ 2 B: 8 E\nBO_ 3 C: 8 E\n"
                                 "BA_ \"GenMsgCycleTime\" BO_ 2 10;\nBA_ \"GenMsgCycleTime\" BO_ 3 0;\n",
                                 "c.dbc");
    QVERIFY(file.errors.empty());
    QCOMPARE(file.messages.size(), size_t(3));
    QCOMPARE(file.messages[0].cycleTimeMs, std::optional<int>(50));
    QCOMPARE(file.messages[1].cycleTimeMs, std::optional<int>(10));
    // 0 is the file's way of saying the message has no cycle.
    QCOMPARE(file.messages[2].cycleTimeMs, std::nullopt);
}

void TestDbcReader::encodings()
{
    DbcDatabase db;
    const DbcFileReport &old = db.addFile(dataFile("windows1252.dbc"));
    QVERIFY(old.errors.empty());
    QVERIFY(old.windows1252);
    const DbcMessage *engine = db.find(0x200, false);
    QVERIFY(engine);
    // The degree sign is one byte, B0, in Windows-1252 and the two bytes C2 B0 in UTF-8. The
    // literal is split because the C after it would be read as another hex digit.
    QCOMPARE(signal(*engine, "Coolant").unit, std::string("\xC2\xB0" "C"));
    QCOMPARE(signal(*engine, "Oil").unit, std::string("\xC2\xB0" "F"));
    // The euro sign is what tells Windows-1252 from Latin-1, which has no such character.
    QCOMPARE(signal(*engine, "Coolant").comment, std::string("Temp\xC3\xA9rature du liquide \xE2\x82\xAC"));

    // UTF-8, with or without a byte order mark, stays as it is.
    const std::string utf8 = "BO_ 1 A: 8 E\n SG_ S : 0|8@1+ (1,0) [0|0] \"\xC2\xB0" "C\" E\n";
    for (const std::string &text : {utf8, "\xEF\xBB\xBF" + utf8}) {
        const DbcFile file = readDbc(text, "u.dbc");
        QVERIFY(!file.windows1252);
        QVERIFY(file.errors.empty());
        QCOMPARE(file.messages.at(0).signalList.at(0).unit, std::string("\xC2\xB0" "C"));
    }
}

void TestDbcReader::extendedMultiplexing()
{
    DbcDatabase db;
    QVERIFY(db.addFile(dataFile("extended_mux.dbc")).errors.empty());
    const DbcMessage *m = db.find(0x18FF1234, true);
    QVERIFY(m);
    QVERIFY(m->multiplexed);
    const int service = m->signalIndex("Service");
    const int subservice = m->signalIndex("Subservice");
    // A signal names its multiplexor by index into the message's signalList, and -1 means it is
    // always present, as Counter is below.
    QCOMPARE(signal(*m, "Subservice").multiplexor, service);
    QVERIFY(signal(*m, "Subservice").isMultiplexor);
    QCOMPARE(signal(*m, "Level").multiplexor, subservice);
    // Ranges include both ends, so the single value 8 is kept as 8 to 8.
    QCOMPARE(signal(*m, "Level").muxRanges, (std::vector<std::pair<uint64_t, uint64_t>> {{3, 5}, {8, 8}}));
    QCOMPARE(signal(*m, "Battery").multiplexor, service);
    QCOMPARE(signal(*m, "Battery").muxRanges, (std::vector<std::pair<uint64_t, uint64_t>> {{2, 3}}));
    QCOMPARE(signal(*m, "Counter").multiplexor, -1);
    // Outer before inner: whether Subservice is present depends on Service, so Service must be
    // decoded first.
    QCOMPARE(m->switchOrder, (std::vector<uint16_t> {uint16_t(service), uint16_t(subservice)}));
}

void TestDbcReader::laterFileReplaces()
{
    DbcDatabase db;
    QVERIFY(db.addFile(dataFile("replace_first.dbc")).replacements.empty());
    const DbcFileReport &second = db.addFile(dataFile("replace_second.dbc"));
    QCOMPARE(second.replacements,
             (std::vector<std::string> {"0x123 NewName replaces OldName of " + dataFile("replace_first.dbc")}));
    // The two files bring 0x123 twice and 0x124 once; the replaced message is not counted.
    QCOMPARE(db.messageCount(), size_t(2));
    QCOMPARE(db.find(0x123, false)->name, std::string("NewName"));
    QCOMPARE(db.find(0x123, false)->length, 4);
    QCOMPARE(db.find(0x123, false)->file, dataFile("replace_second.dbc"));
    QCOMPARE(db.find(0x124, false)->name, std::string("Kept"));
    // The first file stays listed although one of its messages was replaced.
    QCOMPARE(db.files().size(), size_t(2));

    // The same files in the other order give the other winner, so the order of loading decides and
    // not the content.
    DbcDatabase reversed;
    reversed.addFile(dataFile("replace_second.dbc"));
    QCOMPARE(reversed.addFile(dataFile("replace_first.dbc")).replacements.size(), size_t(1));
    QCOMPARE(reversed.find(0x123, false)->name, std::string("OldName"));
}

void TestDbcReader::unreadableFile()
{
    DbcDatabase db;
    const DbcFileReport &report = db.addFile(dataFile("no-such-file.dbc"));
    QCOMPARE(report.messages, 0);
    QCOMPARE(report.errors.size(), size_t(1));
    // Lines count from 1, so 0 says that the error concerns the file as a whole.
    QCOMPARE(report.errors[0].line, 0);
    QVERIFY(QString::fromStdString(report.errors[0].text())
                .contains("no-such-file.dbc: expected a file that can be read"));
    QVERIFY(db.hasErrors());
}

QTEST_GUILESS_MAIN(TestDbcReader)
#include "tst_dbcreader.moc"
