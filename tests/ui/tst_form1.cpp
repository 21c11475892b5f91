/*
 * Clicks, types and tabs through the real main window while a fake port stands in for the serial
 * line. QtTest calls init() before each test function or data row to build a fresh Program over
 * the fixture's fakes, and cleanup() takes it down again. A test feeds bytes to m_comm or works a
 * control, then reads the outcome from the grid model, the lists, the status panels, m_comm or
 * m_feedback. Labels, list views and the results of a save follow with a delay, so those are
 * awaited with the QTRY_ macros instead of being compared at once.
 */
#include "tests/support/fakecommcontrol.h"
#include "tests/support/recorders.h"
#include "tests/support/testclock.h"
#include "ui/program.h"
#include "ui/statusbar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>

using namespace orvessa;

// The main window's handlers, driven through its controls over an in-memory port.
class TstForm1 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUp();
    void framesReachGridAndLists();
    void filterFocusRules();
    void filterBoxTyping_data();
    void filterBoxTyping();
    void baseSwitchAndClear();
    void exitClosesSendWindowFirst_data();
    void exitClosesSendWindowFirst();
    void saveWritesList2();
    void saveWhileSaving();
    void saveFailureSaysWhy();
    void saveMakesTheUsersFolder();
    void noEntrySelectedUsesPortInForce();
    void typedPortText_data();
    void typedPortText();
    void refusedSendsShowInNoticePanel();
    void periodicSendingThatSendsNothingSaysWhy();
    void copyRowsAndLines();
    void dropDownFindsNewConverter();
    void sendWindowStaysAboveTheMainWindow();
    void tabVisitsEveryControlInTurn();
    void tabLeavesTheGridArrowsMoveInIt();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();

private:
    // The pointers belong to the Program in force. A test that rebuilds m_program has to call ui()
    // again afterwards instead of keeping a control from before.
    const Form1Layout &ui() const { return m_program->form1.controls(); }
    // Row 0 of the model carries the column headings, so the first frame stands in row 1. The
    // tests take an empty string to mean that no frame has filled the cell.
    QString cell(int row, int col) const
    {
        return m_program->gridModel.data(m_program->gridModel.index(row, col)).toString();
    }
    QString notice() const { return statusPanel(*ui().StatusBar1, kNoticePanelKey)->text(); }
    // The control that has the focus, through the inner editor of Combo1.
    QString focusedControl() const
    {
        // Climbs from the focus widget to the nearest ancestor with a name of its own, skipping
        // the "qt_" names Qt gives its inner widgets. With the cursor in the port field the walk
        // starts at the line edit and ends at "Combo1"; with no focus at all the result is empty.
        for (const QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
                return w->objectName();
        return {};
    }
    // Focus and key tests need an active window, since Qt reports no focus widget for an inactive
    // one. The result is false when the window system does not activate the window in time, so
    // callers wrap it in QVERIFY.
    bool focusWindow()
    {
        m_program->form1.activateWindow();
        return QTest::qWaitForWindowActive(&m_program->form1);
    }
    // Command4 both opens and closes, so this may be called with the port closed only. A failing
    // QVERIFY returns from this helper, not from the test that called it, which then runs on with
    // the port shut.
    void openPort()
    {
        QTest::mouseClick(ui().Command4, Qt::LeftButton);
        QVERIFY(m_comm.isOpen());
    }

    std::optional<QTemporaryDir> m_folder; // a fresh one for each test: saves in one second share a name
    std::vector<SerialDevice> m_devices;
    // Reads m_devices through this at the time of the call, so a test plugs in or pulls out a
    // device just by changing that vector.
    PortDevices m_ports{{}, [this] { return m_devices; }};
    TestClock m_clock{1};
    FakeCommControl m_comm;
    RecordingFeedback m_feedback;
    // Declared last and therefore destroyed first, while the folder, port, clock and feedback it
    // was given still exist.
    std::unique_ptr<Program> m_program;
};

// Overwrites the fakes in place, because the Program works on the same objects that the tests
// inspect afterwards. They have to be reset before the Program is built: by the end of init() it
// has already put its port number and settings into m_comm, and a later reset would wipe them.
void TstForm1::init()
{
    m_comm = FakeCommControl();
    m_feedback = RecordingFeedback();
    // A new PortDevices starts with no memory of devices that an earlier test plugged in or named
    // for an entry. The list is filled on the next line, which is early enough because the lambda
    // looks at it when called.
    m_ports = PortDevices({}, [this] { return m_devices; });
    m_devices = {SerialDevice {"/dev/ttyUSB3", "usb-FTDI_FT232R_USB_UART_A1-if00-port0", "FT232R USB UART", "FTDI",
                               "A1", true}};
    // Replacing the QTemporaryDir deletes the folder of the test before, along with the files
    // saved in it.
    m_folder.emplace();
    m_program = std::make_unique<Program>(ProgramInputs{m_comm, m_ports, m_clock, m_feedback, m_folder->path(), SpillSpace(QDir::tempPath())});
    m_program->form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_program->form1));
}

// Runs after a failed test as well. The Program has to go here, before the next init() overwrites
// the port, the device source and the folder it is using.
void TstForm1::cleanup()
{
    m_program.reset();
}

// Checks the state before any click. The one device in m_devices goes to the first of the 16
// entries; entries 1 and 15, the first and last without a device, stand for the others.
void TstForm1::startUp()
{
    QComboBox *combo = ui().Combo1;
    QCOMPARE(combo->count(), 16);
    QCOMPARE(combo->itemText(0), "    COM 1");
    QCOMPARE(combo->itemText(15), "    COM 16");
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->itemData(0, Qt::ToolTipRole).toString(), "/dev/ttyUSB3 (FT232R USB UART by FTDI, serial number A1)");
    QCOMPARE(combo->itemData(1, Qt::ToolTipRole).toString(), "no device");
    QCOMPARE(combo->itemData(15, Qt::ToolTipRole).toString(), "no device");
    // Entries without a device are greyed, not renamed.
    QVERIFY(!combo->itemData(0, Qt::ForegroundRole).isValid());
    for (int entry : {1, 15})
        QCOMPARE(combo->itemData(entry, Qt::ForegroundRole).value<QBrush>(),
                 combo->palette().brush(QPalette::Disabled, QPalette::Text));

    QCOMPARE(m_comm.commPort(), 1);
    QCOMPARE(m_comm.settings(), "921600,N,8,1");
    QCOMPARE(m_comm.rThreshold, 1);
    QCOMPARE(m_comm.inputMode, 1);
    QVERIFY(!m_comm.isOpen());

    QCOMPARE(ui().Command4->text(), "Open Com");
    QCOMPARE(ui().Command3->text(), "Pause");
    QVERIFY(ui().bClear->isEnabled());
    QCOMPARE(m_program->list1.count(), size_t(0));
    QCOMPARE(m_program->list2.count(), size_t(0));
    // The headings exist twice, as row 0 of the model and as its header data, and both have to
    // carry the same text.
    QCOMPARE(cell(0, 2), "ID(Dec)");
    QCOMPARE(cell(0, 13), "Timestamps (sec)");
    QCOMPARE(m_program->gridModel.headerData(2, Qt::Horizontal).toString(), "ID(Dec)");
    for (int col = 0; col < 14; ++col)
        QVERIFY(cell(1, col).isEmpty());
    QVERIFY(m_feedback.messages.empty());
}

// Follows received bytes through to the table, both lists and the counter. In "t12330A0BFF" the
// identifier is 123, hex for the 291 expected in column 2, then come the length 3 and the bytes
// 0A, 0B and FF.
void TstForm1::framesReachGridAndLists()
{
    openPort();
    // Start-up leaves both lists off; the grid is fed all the same.
    m_comm.feed("t12330A0BFF\r");
    QCOMPARE(cell(1, 2), "291");
    QCOMPARE(m_program->list2.count(), size_t(0));

    ui().Check1->click();
    ui().Check2->click();
    ui().chkInsertDataOnTop->click();
    // The last line is cut in two on purpose: "e00000" ends this feed and "12320102" with its
    // carriage return makes up the next. The pieces have to be joined into e0000012320102 before
    // the line counts as a frame.
    m_comm.feed("t1230\rT7FF8\re00000");
    m_comm.feed("12320102\r");
    QCOMPARE(m_program->list2.count(), size_t(3));
    // With insertion on top the newest line is item 0, so the three lines stand in reverse order
    // and "t1230" is item 2.
    QCOMPARE(m_program->list2.item(0), "e0000012320102");
    QCOMPARE(m_program->list2.item(2), "t1230");
    // List1 shows raw chunks, not lines. The second feed had 9 bytes, and their decimal codes
    // follow the arrow: 49 is the character 1, 50 is 2, and 13 is the closing carriage return.
    QCOMPARE(m_program->list1.item(0), "9 =>49 50 51 50 48 49 48 50 13 ");
    QCOMPARE(cell(3, 2), "2047");
    // The joined line is the fourth frame, hence row 4. Column 5 has the first data byte, so
    // column 6 has the second, 02, shown as 2 in decimal.
    QCOMPARE(cell(4, 1), "1");
    QCOMPARE(cell(4, 6), "2");
    // Four, not three: the frame received while both lists were off is counted too.
    QTRY_COMPARE(ui().Label2->text(), "4");
}

// Moving the focus alone changes the filter, before any click. Focus on an identifier box unticks
// "View All ID ", and focus on "View All ID " unticks both identifier boxes, so the order of
// setFocus() and click() below matters.
void TstForm1::filterFocusRules()
{
    openPort();
    ui().chkCANIdTxt[0]->setFocus();
    QVERIFY(!ui().chkAllId->isChecked());
    ui().chkCANIdTxt[0]->click();
    ui().chkCANIdTxt[1]->setFocus();
    ui().chkCANIdTxt[1]->click();
    // The other text box keeps its start value 000, which is why identifier 0 passes as well. The
    // lower-case text set here has to match 7FF all the same.
    ui().CANIdTxt[1]->setText("7ff");

    // Both boxes: frames of identifier 0 or 7FF only.
    m_comm.feed("t0000\rt1230\re000007FF0\r");
    // Of the three lines fed, identifier 123 is dropped without leaving a gap, so 7FF, decimal
    // 2047, lands in row 2.
    QCOMPARE(cell(1, 2), "0");
    QCOMPARE(cell(2, 2), "2047");
    QVERIFY(cell(3, 2).isEmpty());

    // Tabbing onto "View All ID " clears both identifier boxes, untouched itself.
    ui().chkAllId->setFocus();
    QVERIFY(!ui().chkCANIdTxt[0]->isChecked());
    QVERIFY(!ui().chkCANIdTxt[1]->isChecked());
    QVERIFY(!ui().chkAllId->isChecked());
    // No box ticked: lines are ignored completely, which the Notice panel
    // says for as long as it holds, after any other news.
    m_comm.feed("t4560\r");
    QVERIFY(cell(3, 2).isEmpty());
    // The ignored line is not counted either: the label stays at the two frames that passed.
    QTRY_COMPARE(ui().Label2->text(), "2");
    const QString none = "No identifier filter ticked: the table shows and counts no frames";
    QCOMPARE(notice(), none);
    QTest::mouseClick(ui().cmdSave, Qt::LeftButton);
    QTRY_VERIFY(notice().startsWith("Saved "));
    QVERIFY2(notice().endsWith("; " + none), qPrintable(notice()));
    // The earlier focus left the box unticked, so this click ticks it. That ends the state without
    // a filter, and the panel falls back to its standing text.
    ui().chkAllId->click();
    QCOMPARE(notice(), statusNoticeText());
}

// A beep is expected for each character refused, not for each text typed: " -A" loses the blank
// and the sign and so gives 2.
void TstForm1::filterBoxTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");
    QTest::addRow("lower case becomes upper") << "7ff" << "7FF" << 0;
    QTest::addRow("non-hex is dropped with a beep") << "1g2" << "12" << 1;
    QTest::addRow("blank and sign are dropped") << " -A" << "A" << 2;
}

void TstForm1::filterBoxTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    QLineEdit *box = ui().CANIdTxt[1];
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, typed);
    QCOMPARE(box->text(), shown);
    QCOMPARE(m_feedback.beeps, beeps);
    // Backspace is an editing key, not a refused character: it has to remove the last digit, as
    // from "7FF" to "7F", without adding a beep.
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), shown.chopped(1));
    QCOMPARE(m_feedback.beeps, beeps);
}

// Switching between decimal and hex changes the headings at once but leaves rows already shown as
// they are. The same frame fed before and after the switch therefore reads 10 in row 1 and A in
// row 2.
void TstForm1::baseSwitchAndClear()
{
    openPort();
    m_comm.feed("t12330A0BFF\r");
    ui().Option2[1]->click();
    QCOMPARE(cell(0, 2), "ID(hex)");
    m_comm.feed("t12330A0BFF\r");
    QCOMPARE(cell(1, 5), "10");
    QCOMPARE(cell(2, 5), "A");
    QCOMPARE(cell(2, 7), "FF");

    // Clearing empties the rows but keeps the chosen base, so the heading still says hex.
    QTest::mouseClick(ui().bClear, Qt::LeftButton);
    QCOMPARE(cell(0, 2), "ID(hex)");
    QVERIFY(cell(1, 5).isEmpty());
    // The count shows the old value until the next frame line.
    QTRY_COMPARE(ui().Label2->text(), "2");
    m_comm.feed("t0000\r");
    // Column 0 numbers the rows from 0, and the numbering starts over after a clear, as does the
    // count below.
    QCOMPARE(cell(1, 0), "0");
    QTRY_COMPARE(ui().Label2->text(), "1");
}

void TstForm1::exitClosesSendWindowFirst_data()
{
    QTest::addColumn<bool>("sendWindowOpen");
    QTest::addColumn<bool>("byCloseBox");
    QTest::addRow("Exit with the send window open") << true << false;
    QTest::addRow("Exit without the send window") << false << false;
    QTest::addRow("close box with the send window open") << true << true;
}

// Whichever way the main window closes, the send window has to be unloaded, its button enabled
// again and the port closed. Clicking bExit and calling close() on the window must end in the same
// state.
void TstForm1::exitClosesSendWindowFirst()
{
    QFETCH(bool, sendWindowOpen);
    QFETCH(bool, byCloseBox);
    openPort();
    if (sendWindowOpen) {
        QTest::mouseClick(ui().smdSendCANMsg, Qt::LeftButton);
        QVERIFY(m_program->form2.isLoaded());
        QVERIFY(m_program->form2.isVisible());
        QVERIFY(!ui().smdSendCANMsg->isEnabled());
    }
    if (byCloseBox)
        m_program->form1.close();
    else
        QTest::mouseClick(ui().bExit, Qt::LeftButton);
    QVERIFY(!m_program->form2.isLoaded());
    QVERIFY(!m_program->form2.isVisible());
    QVERIFY(ui().smdSendCANMsg->isEnabled());
    QVERIFY(!m_program->form1.isVisible());
    QVERIFY(!m_comm.isOpen());
}

void TstForm1::saveWritesList2()
{
    openPort();
    ui().Check2->click();
    // Ten bytes that make three lines, split at the carriage return alone. The line feed stays as
    // the first character of the second line, and the two returns at the end make an empty third
    // line. The byte E9 lies outside ASCII.
    m_comm.feed(std::string("t1\"2\r\nx\xE9\r\r", 10));
    QTest::mouseClick(ui().cmdSave, Qt::LeftButton);
    QTRY_VERIFY(notice().startsWith("Saved "));
    QVERIFY(m_feedback.messages.empty());
    const QStringList files = QDir(m_folder->path()).entryList({"*_*.txt"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(QRegularExpression("^\\d{8}_\\d{6}\\.txt$").match(files.first()).hasMatch());
    QCOMPARE(notice(), "Saved 3 lines to " + files.first() + " in " + QDir::toNativeSeparators(m_folder->path()));
    QFile file(m_folder->filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Each line is put in quotes and ended with CR LF. The quote inside the first line is not
    // doubled, E9 stays a single byte, and the empty line becomes a bare pair of quotes.
    QCOMPARE(file.readAll(), QByteArray("\"t1\"2\"\r\n\"\nx\xE9\"\r\n\"\"\r\n"));
    QCOMPARE(m_program->list2.count(), size_t(3));
}

// A click while a save is still being written starts no second save: the
// first goes on with the list as it stood at its click, and the panel says so.
void TstForm1::saveWhileSaving()
{
    openPort();
    ui().Check2->click();
    m_comm.feed("t1230\r");
    // There is no wait between the two clicks, so the first save is still unfinished when the
    // second click arrives.
    QTest::mouseClick(ui().cmdSave, Qt::LeftButton);
    m_comm.feed("t4560\r");
    QTest::mouseClick(ui().cmdSave, Qt::LeftButton);
    QVERIFY2(notice().startsWith("List2 is still being saved to "), qPrintable(notice()));
    QVERIFY(notice().endsWith("; save again when it is done"));

    QTRY_VERIFY(notice().startsWith("Saved "));
    QVERIFY(notice().startsWith("Saved 1 line to "));
    // The wider pattern and the Hidden flag also find names with something after ".txt" or with a
    // leading dot, so a leftover partial file would raise the count above 1.
    const QStringList files = QDir(m_folder->path()).entryList({"*_*.txt*"}, QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 1);
    QFile file(m_folder->filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // "t4560" arrived after the first click and is missing from the file, although it is in the
    // list by now.
    QCOMPARE(file.readAll(), QByteArray("\"t1230\"\r\n"));
    QVERIFY(m_feedback.messages.empty());
}

void TstForm1::saveFailureSaysWhy()
{
    // A regular file where the folder should be: no one, root included, can create files in it.
    const QString notAFolder = m_folder->filePath("plain-file");
    QFile blocker(notAFolder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Dropped first, because an assignment alone would build the new Program while the old one
    // still used the same m_comm.
    m_program.reset();
    m_program = std::make_unique<Program>(ProgramInputs{m_comm, m_ports, m_clock, m_feedback, notAFolder, SpillSpace(QDir::tempPath())});
    openPort();
    ui().Check2->click();
    m_comm.feed("t0000\r");
    const QString noticeBefore = notice();
    QTest::mouseClick(ui().cmdSave, Qt::LeftButton);
    QTRY_COMPARE(m_feedback.messages.size(), size_t(1));
    QVERIFY2(QString::fromStdString(m_feedback.messages[0]).contains(notAFolder), m_feedback.messages[0].c_str());
    // A failure is told in a message box and leaves the panel alone; the list keeps its line, so
    // the user can save again.
    QCOMPARE(notice(), noticeBefore);
    QCOMPARE(m_program->list2.count(), size_t(1));
}

void TstForm1::saveMakesTheUsersFolder()
{
    // Neither "Documents" nor "Orvessa" exists in the fresh folder, so the save has to make both
    // levels.
    const QString perUser = m_folder->filePath("Documents/Orvessa");
    m_program.reset();
    m_program = std::make_unique<Program>(ProgramInputs{m_comm, m_ports, m_clock, m_feedback, perUser, SpillSpace(QDir::tempPath())});
    // Shown from start-up on, before the folder exists.
    QCOMPARE(statusPanel(*ui().StatusBar1, "FilePath")->text(), QDir::toNativeSeparators(perUser));
    QVERIFY(!QFileInfo::exists(perUser));
    openPort();
    ui().Check2->click();
    m_comm.feed("t0000\r");
    QTest::mouseClick(ui().cmdSave, Qt::LeftButton);
    QTRY_VERIFY(notice().startsWith("Saved "));
    // The description is evaluated even when the check passes, so the conditional keeps
    // messages[0] from being read in an empty vector.
    QVERIFY2(m_feedback.messages.empty(), m_feedback.messages.empty() ? "" : m_feedback.messages[0].c_str());
    QCOMPARE(QDir(perUser).entryList({"*_*.txt"}, QDir::Files).size(), 1);
}

// Text in the field that matches no entry must not change the port. Entry 2 stands for COM 3,
// since ports count from 1, and the open attempt still goes to that port.
void TstForm1::noEntrySelectedUsesPortInForce()
{
    ui().Combo1->setCurrentIndex(2);
    // QComboBox does not emit activated() for a change made in code, so the user's choice is
    // signalled by hand.
    ui().Combo1->activated(2);
    QCOMPARE(m_comm.commPort(), 3);
    ui().Combo1->setEditText("COM nine");
    m_comm.openError = "cannot open";
    QTest::mouseClick(ui().Command4, Qt::LeftButton);
    QCOMPARE(m_feedback.messages, std::vector<std::string>{"cannot open"});
    QCOMPARE(statusPanel(*ui().StatusBar1, "COM")->text(), "Open COM 3 Error !");
    QCOMPARE(ui().Command4->text(), "Open Com");
}

// A text typed into Combo1's field that is no entry: a device names itself
// for the entry in force, anything else gives way to the entry's text.
void TstForm1::typedPortText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("expectedNotice");
    QTest::addRow("a device is named for the entry")
        << "/dev/null" << false << "/dev/null (named by typing it in)" << "COM 3 now stands for /dev/null";
    QTest::addRow("blanks around it are no part of it")
        << " /dev/null  " << false << "/dev/null (named by typing it in)" << "COM 3 now stands for /dev/null";
    QTest::addRow("a missing path") << "/dev/orvessa-none" << false << "no device"
                                    << "COM 3 kept: \"/dev/orvessa-none\" is no port of the list and no serial "
                                       "device (No such file or directory)";
    QTest::addRow("a folder") << "/dev" << false << "no device"
                              << "COM 3 kept: \"/dev\" is no port of the list and no serial device (a folder)";
    QTest::addRow("an empty text") << "" << false << "no device" << "COM 3 kept: an empty name names no device";
    QTest::addRow("an open port keeps its device")
        << "/dev/null" << true << "no device" << "COM 3 kept while open: close it to name /dev/null for it";
}

void TstForm1::typedPortText()
{
    QFETCH(QString, typed);
    QFETCH(bool, open);
    QFETCH(QString, tooltip);
    QFETCH(QString, expectedNotice);
    QComboBox *combo = ui().Combo1;
    combo->setCurrentIndex(2);
    combo->activated(2);
    if (open)
        openPort();
    // Select all and delete clear the entry's own text first; otherwise the typed path would be
    // mixed with "    COM 3". Return then commits the text.
    QTest::keyClick(combo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(combo->lineEdit(), typed);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(notice(), expectedNotice);
    // Whether the text was taken or not, the field goes back to the entry's name, and the entry,
    // the port number and the open state stay as they were.
    QCOMPARE(combo->currentText(), "    COM 3");
    QCOMPARE(combo->currentIndex(), 2);
    QCOMPARE(combo->itemData(2, Qt::ToolTipRole).toString(), tooltip);
    QCOMPARE(m_comm.commPort(), 3);
    QCOMPARE(m_comm.isOpen(), open);
    QVERIFY(m_feedback.messages.empty());
}

// Sends the busy line refuses are told of in the notice panel, once a
// screen tick at most. A new start of periodic sending takes the news back,
// unless the panel has given other news since.
void TstForm1::refusedSendsShowInNoticePanel()
{
    openPort();
    QTest::mouseClick(ui().smdSendCANMsg, Qt::LeftButton);
    Form2 &form2 = m_program->form2;
    const auto clickForm2 = [&form2](const char *name) {
        QTest::mouseClick(form2.findChild<QPushButton *>(name), Qt::LeftButton);
    };
    m_comm.lineBusy = true;
    for (int i = 0; i < 3; ++i)
        clickForm2("SendCmd");
    // Three quick clicks are summed up in one notice instead of three.
    QTRY_COMPARE(notice(), QString("Line busy: 3 sends refused"));
    QVERIFY(m_comm.written.empty());

    form2.findChild<QLineEdit *>("IntervalVal")->setText("100");
    clickForm2("AutoCmd");
    // The line is still busy, so the panel is read right after the click, without a wait in which
    // periodic sends could be refused and reported again.
    QCOMPARE(notice(), statusNoticeText());
    clickForm2("StopCmd");

    clickForm2("SendCmd");
    // The count starts afresh with each report: 1 and not 4, and in the singular.
    QTRY_COMPARE(notice(), QString("Line busy: 1 send refused"));
    QTest::mouseClick(ui().cmdSave, Qt::LeftButton);
    QTRY_VERIFY(notice().startsWith("Saved "));
    const QString saved = notice();
    clickForm2("AutoCmd");
    // Starting again takes back a refusal notice, but the message about the save came later and
    // has to survive.
    QCOMPARE(notice(), saved);
    QVERIFY(m_feedback.messages.empty());
}

// Goes through the reasons why periodic sending has no effect, in turn: a closed port, an interval
// of 0 and an interval that is no number. Stopping has to restore the standing text each time, so
// that one case does not hide the next.
void TstForm1::periodicSendingThatSendsNothingSaysWhy()
{
    QTest::mouseClick(ui().smdSendCANMsg, Qt::LeftButton);
    Form2 &form2 = m_program->form2;
    QLineEdit *interval = form2.findChild<QLineEdit *>("IntervalVal");
    const auto clickForm2 = [&form2](const char *name) {
        QTest::mouseClick(form2.findChild<QPushButton *>(name), Qt::LeftButton);
    };
    interval->setText("100");
    clickForm2("AutoCmd");
    QCOMPARE(notice(), "Port closed or paused: periodic sending sends nothing");
    clickForm2("StopCmd");
    QCOMPARE(notice(), statusNoticeText());

    openPort();
    interval->setText("0");
    clickForm2("AutoCmd");
    QCOMPARE(notice(), "Interval 0 ms: periodic sending sends nothing");
    clickForm2("StopCmd");
    interval->setText("100");
    clickForm2("AutoCmd");
    QCOMPARE(notice(), statusNoticeText());
    interval->selectAll();
    QTest::keyClicks(interval, "abc");
    QTest::keyClick(interval, Qt::Key_Return);
    // The running interval of 100 ms stays in force when the new text cannot be read, and the
    // notice quotes both.
    QCOMPARE(notice(), "Interval \"abc\" does not read: still sending every 100 ms");
    clickForm2("StopCmd");
    QCOMPARE(notice(), statusNoticeText());
}

// Ctrl+C copies the selected rows of the table as tab-separated lines, and
// the selected lines of a list; each has a context menu with the same.
void TstForm1::copyRowsAndLines()
{
    QVERIFY(focusWindow());
    openPort();
    ui().Check2->click();
    ui().chkTimeStamp->click();
    m_comm.feed("t12330A0BFF\rt4561AB\rt7FF0\r");
    QTRY_COMPARE(m_program->list2.count(), size_t(3));
    QTableView *grid = ui().Grid1;
    grid->setFocus();
    // Select All covers the whole table, yet the expected text has just the three frame rows:
    // neither the heading row nor the empty rows below are copied.
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QStringList rows;
    for (int row = 1; row <= 3; ++row) {
        QStringList cells;
        for (int col = 0; col < m_program->gridModel.columnCount(); ++col)
            cells << cell(row, col);
        rows << cells.join('\t');
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), rows.join('\n') + '\n');

    // One row: the one clicked.
    grid->selectionModel()->select(m_program->gridModel.index(2, 4),
                                   QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), rows[1] + '\n');

    QListView *list = ui().List2;
    list->setFocus();
    QVERIFY(list->hasFocus());
    const QStringList names = {list->actions().value(0)->text(), list->actions().value(1)->text()};
    QCOMPARE(names, (QStringList {"Copy", "Select All"}));
    QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    // The list's model hears of new lines at the next screen tick.
    QTRY_COMPARE(list->model()->rowCount(), 3);
    list->actions().value(1)->trigger();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QString lines;
    // Latin-1 turns each stored byte into one character, so any byte value in a line can be
    // compared with the clipboard.
    for (size_t i = 0; i < 3; ++i)
        lines += QString::fromLatin1(m_program->list2.item(i).data(), qsizetype(m_program->list2.item(i).size())) + '\n';
    QCOMPARE(QGuiApplication::clipboard()->text(), lines);
    QCOMPARE(notice(), statusNoticeText());
}

// A change in the devices shows when the list drops down, not before. The new device comes first
// in m_devices, yet COM 1 keeps its converter and the newcomer takes COM 2, the first entry
// without one.
void TstForm1::dropDownFindsNewConverter()
{
    QComboBox *combo = ui().Combo1;
    m_devices.insert(m_devices.begin(), SerialDevice {"/dev/ttyACM0", "", "CAN Adapter", "", "", true});
    QCOMPARE(combo->itemData(1, Qt::ToolTipRole).toString(), "no device");
    combo->showPopup();
    QCOMPARE(combo->itemData(0, Qt::ToolTipRole).toString(), "/dev/ttyUSB3 (FT232R USB UART by FTDI, serial number A1)");
    QCOMPARE(combo->itemData(1, Qt::ToolTipRole).toString(), "/dev/ttyACM0 (CAN Adapter)");
    QVERIFY(!combo->itemData(1, Qt::ForegroundRole).isValid());
    combo->hidePopup();

    // After the insertion the first converter sits at position 1. Its entry goes on naming it as
    // unplugged instead of passing COM 1 to the other device.
    m_devices.erase(m_devices.begin() + 1);
    combo->showPopup();
    QCOMPARE(combo->itemData(0, Qt::ToolTipRole).toString(),
             "no device: /dev/ttyUSB3 (FT232R USB UART by FTDI, serial number A1) is unplugged");
    combo->hidePopup();
    QCOMPARE(combo->count(), 16);
    QCOMPARE(combo->itemText(1), "    COM 2");
}

void TstForm1::sendWindowStaysAboveTheMainWindow()
{
    Form2 &form2 = m_program->form2;
    // Two rounds, so that a window closed and opened again is tied to the main window as well.
    // Command4 is clicked once in each round, which opens the port in the first and closes it in
    // the second.
    for (int opening = 0; opening < 2; ++opening) {
        QTest::mouseClick(ui().smdSendCANMsg, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(&form2));
        QVERIFY(form2.windowHandle());
        QCOMPARE(form2.windowHandle()->transientParent(), m_program->form1.windowHandle());
        // The kind of window that window systems keep above the one it belongs to.
        QCOMPARE(form2.windowType(), Qt::Dialog);
        QCOMPARE(form2.windowModality(), Qt::NonModal);
        QVERIFY(!QApplication::activeModalWidget());
        // The main window stays usable.
        QTest::mouseClick(ui().Command4, Qt::LeftButton);
        QCOMPARE(m_comm.isOpen(), opening == 0);
        form2.close();
        QVERIFY(!form2.isVisible());
    }
}

void TstForm1::tabVisitsEveryControlInTurn()
{
    // The two options are one stop, the selected one; the arrow keys choose between them.
    const QStringList order = {
        "Combo1", "ComBaudText", "Command4", "Command3", "cmdSave", "Option2(0)", "chkCANIdTxt(0)", "CANIdTxt(0)", "chkCANIdTxt(1)", "CANIdTxt(1)", "chkAllId", "chkFixData",
        "chkInsertDataOnTop", "chkTimeStamp", "smdSendCANMsg", "Grid1", "bClear", "bExit", "List1", "List2",
        "Check1", "Command1", "Check2", "Command2", "cmdOverview", "Combo1"};
    QVERIFY(focusWindow());
    ui().Combo1->setFocus(Qt::TabFocusReason);
    QStringList forward{focusedControl()};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << focusedControl();
    }
    QCOMPARE(forward, order);

    QStringList backward{focusedControl()};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward << focusedControl();
    }
    // Shift+Tab starts at Combo1 and ends there too, so the reversed walk has to equal the forward
    // order.
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(backward, order);
}

// Right and Down lead from cell (5, 3) to (6, 4). Tab must leave the table instead of moving on to
// the next cell, and the current cell stays where it was.
void TstForm1::tabLeavesTheGridArrowsMoveInIt()
{
    QTableView *grid = ui().Grid1;
    QVERIFY(focusWindow());
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentIndex(m_program->gridModel.index(5, 3));
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->currentIndex(), m_program->gridModel.index(6, 4));
    QVERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(focusedControl(), "bClear");
    QCOMPARE(grid->currentIndex(), m_program->gridModel.index(6, 4));
    grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusedControl(), "smdSendCANMsg");
}

// QtTest checks each value against the type of its column, so the keys are cast to int and the
// modifiers spelled out as Qt::KeyboardModifiers.
void TstForm1::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("repeats"); // auto-repeated presses while the key is held
    QTest::addRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 0;
    QTest::addRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 0;
    QTest::addRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << 0;
    QTest::addRow("Return held clicks once") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 5;
}

void TstForm1::enterPressesTheFocusedButton()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, repeats);
    QPushButton *button = ui().Command4;
    QVERIFY(focusWindow());
    button->setFocus(Qt::TabFocusReason);
    int clicks = 0;
    connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    QTest::keyPress(button, Qt::Key(key), modifiers);
    // Further presses without a release in between imitate a key held down. Each extra click would
    // toggle the port again, so the open port at the end confirms the count.
    for (int i = 0; i < repeats; ++i)
        QTest::sendKeyEvent(QTest::KeyAction::Press, button, Qt::Key(key), QString(), modifiers, -1);
    QTest::keyRelease(button, Qt::Key(key), modifiers);
    QCOMPARE(clicks, 1);
    QVERIFY(m_comm.isOpen());
    QCOMPARE(button->text(), "Close Com");
}

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included after it, or its meta-object would be missing at link time.
QTEST_MAIN(TstForm1)
#include "tst_form1.moc"
