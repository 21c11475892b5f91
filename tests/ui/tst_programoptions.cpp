/*
 * Follows options from the argument list to what they bring about. The first tests look at what
 * readProgramOptions() makes of a list, and at what loading the named files reports. The next ones
 * build the window in this process: the ports go into SystemParts, that into Program, then
 * controls are clicked, and lines written into the far end of a pseudo-terminal must turn up in
 * List2. The last one starts the built program and judges it by its output and exit code.
 */
#include "tests/support/recorders.h"
#include "serial/serialportcomm.h"
#include "sim/ptypair.h"
#include "ui/program.h"
#include "ui/programoptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace orvessa;

Q_DECLARE_METATYPE(PortOverrides)

// The command line: reading it, --help of the real program, and a port
// named on it used end to end over a pseudo-terminal.
class TstProgramOptions : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void dbcOption_data();
    void dbcOption();
    void loadSignalFiles();
    void portOptionOpensAndReceives();
    void typedDeviceOpensAndReceives();
    void listsFollowABacklogAtTheOpening();
    void helpOfTheProgram();
};

// In rows with an error the other columns are only fillers, since read() stops once the error text
// has been compared.
void TstProgramOptions::read_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<PortOverrides>("ports");
    QTest::addColumn<bool>("help");
    QTest::addColumn<QStringList>("rest");
    QTest::addColumn<QString>("saveDir"); // null: not given
    QTest::addColumn<QString>("error");

    QTest::addRow("nothing") << QStringList {} << PortOverrides {} << false << QStringList {} << QString() << "";
    // The first = ends the option's name and the next one the number, as in
    // --port=16=/dev/ttyACM1. Port 1 is named twice and keeps /dev/pts/4.
    QTest::addRow("repeated, both spellings, the last one for a port wins")
        << QStringList {"--port", "1=/dev/ttyUSB0", "--port=16=/dev/ttyACM1", "--port", "1=/dev/pts/4"}
        << PortOverrides {{1, "/dev/pts/4"}, {16, "/dev/ttyACM1"}} << false << QStringList {} << QString() << "";
    QTest::addRow("a device name holding =") << QStringList {"--port", "2=/tmp/a=b"}
                                             << PortOverrides {{2, "/tmp/a=b"}} << false << QStringList {} << QString() << "";
    // What is not the program's own goes to rest in its old order, for Qt to read. -h does not end
    // the reading: the port after it still counts.
    QTest::addRow("help among Qt's own options")
        << QStringList {"-platform", "offscreen", "-h", "--port", "3=/dev/ttyS0"} << PortOverrides {{3, "/dev/ttyS0"}}
        << true << QStringList {"-platform", "offscreen"} << QString() << "";
    // 0 and 17 lie just outside the range on either side. The message quotes the value alone, the
    // same for both spellings.
    QTest::addRow("port 0") << QStringList {"--port", "0=/dev/ttyS0"} << PortOverrides {} << false << QStringList {}
                            << QString() << "--port needs N=DEVICE with N from 1 to 16, not \"0=/dev/ttyS0\"";
    QTest::addRow("port 17") << QStringList {"--port=17=/dev/ttyS0"} << PortOverrides {} << false << QStringList {}
                             << QString() << "--port needs N=DEVICE with N from 1 to 16, not \"17=/dev/ttyS0\"";
    QTest::addRow("no device") << QStringList {"--port", "4="} << PortOverrides {} << false << QStringList {}
                               << QString() << "--port needs N=DEVICE with N from 1 to 16, not \"4=\"";
    QTest::addRow("no number") << QStringList {"--port", "/dev/ttyUSB0"} << PortOverrides {} << false << QStringList {}
                               << QString() << "--port needs N=DEVICE with N from 1 to 16, not \"/dev/ttyUSB0\"";
    QTest::addRow("no value at the end") << QStringList {"--port"} << PortOverrides {} << false << QStringList {}
                                         << QString() << "--port needs a value";
    QTest::addRow("save folder, both spellings, with a port")
        << QStringList {"--save-dir", "/srv/a", "--port", "1=/dev/ttyS0", "--save-dir=rel/b"}
        << PortOverrides {{1, "/dev/ttyS0"}} << false << QStringList {} << "rel/b" << "";
    QTest::addRow("save folder empty") << QStringList {"--save-dir="} << PortOverrides {} << false << QStringList {}
                                       << QString() << "--save-dir needs a folder";
    QTest::addRow("save folder missing") << QStringList {"--save-dir"} << PortOverrides {} << false
                                         << QStringList {} << QString() << "--save-dir needs a value";
}

void TstProgramOptions::read()
{
    QFETCH(QStringList, arguments);
    QFETCH(PortOverrides, ports);
    QFETCH(bool, help);
    QFETCH(QStringList, rest);
    QFETCH(QString, saveDir);
    QFETCH(QString, error);
    const ProgramOptions options = readProgramOptions(arguments);
    QCOMPARE(options.error, error);
    if (!error.isEmpty())
        return;
    QVERIFY(options.ports == ports);
    QCOMPARE(options.help, help);
    QCOMPARE(options.rest, rest);
    QCOMPARE(options.saveDir.value_or(QString()), saveDir);
    // QCOMPARE takes a null and an empty QString as equal, so the line before cannot tell whether
    // the option was given at all; this one does.
    QCOMPARE(options.saveDir.has_value(), !saveDir.isNull());
}

// Unlike a port or the save folder, a repeated --dbc replaces nothing: the list keeps order and
// duplicates, and the order matters, as a later file takes over messages of an earlier one.
void TstProgramOptions::dbcOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("error");

    QTest::addRow("repeated, both spellings, in order")
        << QStringList {"--dbc", "b.dbc", "--port", "1=/dev/ttyS0", "--dbc=a.dbc", "--dbc", "b.dbc"}
        << QStringList {"b.dbc", "a.dbc", "b.dbc"} << "";
    QTest::addRow("empty") << QStringList {"--dbc="} << QStringList {} << "--dbc needs a file";
    QTest::addRow("missing") << QStringList {"--dbc"} << QStringList {} << "--dbc needs a value";
}

void TstProgramOptions::dbcOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    QFETCH(QString, error);
    const ProgramOptions options = readProgramOptions(arguments);
    QCOMPARE(options.error, error);
    QCOMPARE(options.dbcFiles, files);
    QVERIFY(options.rest.isEmpty());
}

// What main() does with the files of --dbc: a file missing is refused, the
// errors of the others and the messages a later file took are told.
void TstProgramOptions::loadSignalFiles()
{
    const QDir data(ORVESSA_DBC_DATA);
    DbcDatabase db;
    // The namespace is spelled out because this test has the same name and would be found first.
    // The order of the files matters: replace_second.dbc must come after replace_first.dbc to take
    // over 0x123.
    const SignalFilesLoad load = orvessa::loadSignalFiles(
        {data.filePath("replace_first.dbc"), data.filePath("errors.dbc"), data.filePath("replace_second.dbc")}, db);
    QVERIFY(load.refusal.isEmpty());
    QCOMPARE(load.problems.size(), 18);
    QCOMPARE(load.problems.first(),
             data.filePath("errors.dbc") + ":6: message BadOrder (0x65) left out: it cannot be read whole");
    QCOMPARE(load.problems.last(), data.filePath("replace_second.dbc") + ": 0x123 NewName replaces OldName of "
                                       + data.filePath("replace_first.dbc"));
    QCOMPARE(db.messageCount(), size_t(3));
    const QString box = signalProblemsText(load.problems);
    QVERIFY(box.startsWith("The DBC files were read with these problems; what could be read is used.\n\n"
                           + load.problems.first() + "\n"));
    // Ten problems are written out, problems[9] being the last of them; the other 18 - 10 = 8 are
    // only counted.
    QVERIFY2(box.endsWith("\n" + load.problems[9] + "\n\n... and 8 more, all of them on standard error."), qPrintable(box));

    // One unreadable file refuses the whole load, even after a good one, and the refusal names it
    // as it was given.
    DbcDatabase none;
    const SignalFilesLoad missing
        = orvessa::loadSignalFiles({data.filePath("tesla_powertrain.dbc"), "nowhere.dbc"}, none);
    QCOMPARE(missing.refusal, "nowhere.dbc: expected a file that can be read: No such file or directory");
    QVERIFY(missing.problems.isEmpty());
}

void TstProgramOptions::portOptionOpensAndReceives()
{
    // A variable ORVESSA_COM1 to ORVESSA_COM16 can name a port's device as well. Those of the
    // machine are taken away, so that only --port can have named the pseudo-terminal; they stay
    // away for the tests that run after this one.
    for (int port = 1; port <= kPortCount; ++port)
        qunsetenv(("ORVESSA_COM" + QByteArray::number(port)).constData());
    sim::PtyPair pty;
    QVERIFY2(pty.isValid(), pty.error().c_str());
    const ProgramOptions options
        = readProgramOptions({"--port", QString::fromStdString("1=" + pty.slavePath())});
    QVERIFY(options.error.isEmpty());

    // Made as main() makes them, with the devices this machine has.
    SystemParts system(options.ports);
    RecordingFeedback feedback;
    QTemporaryDir folder;
    Program program({system.comm, system.ports, system.clock, feedback, folder.path(), SpillSpace(QDir::tempPath())});
    program.form1.show();
    QCOMPARE(program.form1.controls().Combo1->itemData(0, Qt::ToolTipRole).toString(),
             QString::fromStdString(pty.slavePath() + " (named by --port 1)"));

    program.form1.findChild<QCheckBox *>("Check2")->click();
    program.form1.findChild<QPushButton *>("Command4")->click();
    // The message may be evaluated even when the check passes, and messages[0] of an empty list
    // must not be read.
    QVERIFY2(feedback.messages.empty(), feedback.messages.empty() ? "" : feedback.messages[0].c_str());
    QVERIFY(system.comm.isOpen());
    QVERIFY(pty.writeAll("t1232AB01\r"));
    // The line arrives while the event loop runs, which this wait sees to. The carriage return
    // only ends the line and is not part of the entry.
    QTRY_COMPARE_WITH_TIMEOUT(program.list2.count(), size_t(1), 10000);
    QCOMPARE(program.list2.item(0), "t1232AB01");
    // The grid shows the identifier in decimal: 123 in hex is 256 + 32 + 3 = 291.
    QCOMPARE(program.gridModel.data(program.gridModel.index(1, 2)).toString(), "291");
}

void TstProgramOptions::typedDeviceOpensAndReceives()
{
    sim::PtyPair pty;
    QVERIFY2(pty.isValid(), pty.error().c_str());
    SystemParts system({});
    SerialPortComm &comm = system.comm;
    RecordingFeedback feedback;
    QTemporaryDir folder;
    Program program({system.comm, system.ports, system.clock, feedback, folder.path(), SpillSpace(QDir::tempPath())});
    program.form1.show();

    // Typed into the port list's field, as a user who started from the menu would.
    QLineEdit *field = program.form1.controls().Combo1->lineEdit();
    // Selects the text already there, so that the path replaces it instead of being added to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QString::fromStdString(pty.slavePath()));
    QTest::keyClick(field, Qt::Key_Return);
    // After Return the field shows the port's entry again, not the path: what was typed became the
    // device of COM 1.
    QCOMPARE(field->text(), "    COM 1");
    program.form1.findChild<QCheckBox *>("Check2")->click();
    program.form1.findChild<QPushButton *>("Command4")->click();
    QVERIFY2(feedback.messages.empty(), feedback.messages.empty() ? "" : feedback.messages[0].c_str());
    QVERIFY(comm.isOpen());
    QVERIFY(pty.writeAll("t1232AB01\r"));
    QTRY_COMPARE_WITH_TIMEOUT(program.list2.count(), size_t(1), 10000);
    QCOMPARE(program.list2.item(0), "t1232AB01");
}

// Traffic waiting at the moment the port opens comes as large first
// batches; both lists follow their newest lines all the same.
void TstProgramOptions::listsFollowABacklogAtTheOpening()
{
    sim::PtyPair pty;
    QVERIFY2(pty.isValid(), pty.error().c_str());
    SystemParts system(PortOverrides {{1, pty.slavePath()}});
    SerialPortComm &comm = system.comm;
    RecordingFeedback feedback;
    QTemporaryDir folder;
    Program program({system.comm, system.ports, system.clock, feedback, folder.path(), SpillSpace(QDir::tempPath())});
    program.form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&program.form1));
    for (const char *name : {"Check1", "Check2", "chkTimeStamp"})
        program.form1.findChild<QCheckBox *>(name)->click();
    // Called before anything is written, as the program has not opened the device yet and the
    // backlog has to wait there until Command4 is clicked.
    pty.holdSlave();
    std::string backlog;
    // Each line is 22 characters with its carriage return, so 13200 wait in all. For i = 7 the
    // data are sixteen digits 7, eight bytes of 77.
    for (int i = 0; i < 600; ++i)
        backlog += "t1238" + std::string(16, char('0' + i % 10)) + "\r";
    QVERIFY(pty.writeAll(backlog));
    program.form1.findChild<QPushButton *>("Command4")->click();
    QVERIFY(comm.isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(program.list2.count(), size_t(600), 10000);
    // Then a line at a time, each a chunk of List1 of its own.
    for (size_t i = 1; i <= 30; ++i) {
        QVERIFY(pty.writeAll("t4561AB\r"));
        // Waiting for each line before the next is written keeps them from arriving together.
        QTRY_COMPARE_WITH_TIMEOUT(program.list2.count(), 600 + i, 10000);
    }
    for (QListView *list : {program.form1.controls().List1, program.form1.controls().List2}) {
        const QScrollBar *rows = list->verticalScrollBar();
        // The bar counts in rows: with 20 of 630 in view it ends at 610. Being at the end proves
        // little while the range has not yet grown to the newest rows, hence the last condition.
        QTRY_VERIFY_WITH_TIMEOUT(rows->maximum() > 0 && rows->value() == rows->maximum()
                                     && rows->maximum() == list->model()->rowCount() - rows->pageStep(),
                                 5000);
    }
}

void TstProgramOptions::helpOfTheProgram()
{
    sim::PtyPair pty;
    QVERIFY2(pty.isValid(), pty.error().c_str());
    QProcess orvessa;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without a display the program cannot open a window, so --help must answer before it needs
    // one. QT_QPA_PLATFORM goes too, as it could choose a platform that needs no display.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    environment.insert("ORVESSA_COM2", "/dev/orvessa-named-by-variable");
    orvessa.setProcessEnvironment(environment);
    QTemporaryDir folder;
    // The relative --save-dir is resolved against this folder, as the last line of the help shows.
    orvessa.setWorkingDirectory(folder.path());
    orvessa.start(ORVESSA_BINARY,
                  {"--port", QString::fromStdString("1=" + pty.slavePath()), "--save-dir", "captures", "--help"});
    QVERIFY(orvessa.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(orvessa.readAllStandardOutput());
    QCOMPARE(orvessa.exitStatus(), QProcess::NormalExit);
    QCOMPARE(orvessa.exitCode(), 0);
    QVERIFY2(out.startsWith("usage: orvessa [options]\n"), qPrintable(out));
    QVERIFY2(out.contains(QString::fromStdString("\n  COM1    " + pty.slavePath() + " (named by --port 1)\n")),
             qPrintable(out));
    QVERIFY2(out.contains("\n  COM2    /dev/orvessa-named-by-variable (named by ORVESSA_COM2)\n"), qPrintable(out));
    for (int port = 3; port <= kPortCount; ++port)
        QVERIFY2(out.contains(QString("\n  COM%1 ").arg(port)), qPrintable(out));
    QVERIFY2(out.endsWith("\nSave List2 writes into " + QDir(folder.path()).filePath("captures") + "\n"),
             qPrintable(out));

    // The same QProcess is started again and keeps its environment and folder. A refused option
    // ends with 2, and the reason goes to standard error.
    orvessa.start(ORVESSA_BINARY, {"--port", "99=/dev/ttyS0"});
    QVERIFY(orvessa.waitForFinished(30000));
    QCOMPARE(orvessa.exitCode(), 2);
    QVERIFY(QString::fromLocal8Bit(orvessa.readAllStandardError()).startsWith("orvessa: --port needs N=DEVICE"));

    // Without a display, as the files are read before any window.
    orvessa.start(ORVESSA_BINARY, {"--dbc", "missing.dbc"});
    QVERIFY(orvessa.waitForFinished(30000));
    QCOMPARE(orvessa.exitCode(), 2);
    QVERIFY(QString::fromLocal8Bit(orvessa.readAllStandardError())
                .startsWith("orvessa: missing.dbc: expected a file that can be read: No such file or directory\n"));
}

QTEST_MAIN(TstProgramOptions)
#include "tst_programoptions.moc"
