#include "tests/support/fakecommcontrol.h"
#include "tests/support/recorders.h"
#include "tests/support/testclock.h"
#include "ui/program.h"
#include "ui/statusbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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
    void saveFailureSaysWhy();
    void noEntrySelectedUsesPortInForce();

private:
    const Form1Layout &ui() const { return m_program->form1.controls(); }
    QString cell(int row, int col) const
    {
        return m_program->gridModel.data(m_program->gridModel.index(row, col)).toString();
    }
    void openPort()
    {
        QTest::mouseClick(ui().Command4, Qt::LeftButton);
        QVERIFY(m_comm.isOpen());
    }

    QTemporaryDir m_folder;
    TestClock m_clock{1};
    FakeCommControl m_comm;
    RecordingFeedback m_feedback;
    std::unique_ptr<Program> m_program;
};

void TstForm1::init()
{
    m_comm = FakeCommControl();
    m_feedback = RecordingFeedback();
    m_program = std::make_unique<Program>(m_comm, m_clock, m_feedback, m_folder.path());
    m_program->form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_program->form1));
}

void TstForm1::cleanup()
{
    m_program.reset();
}

void TstForm1::startUp()
{
    QComboBox *combo = ui().Combo1;
    QCOMPARE(combo->count(), 16);
    QCOMPARE(combo->itemText(0), "    COM 1");
    QCOMPARE(combo->itemText(15), "    COM 16");
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->itemData(1, Qt::ToolTipRole).toString(), "/dev/ttyS1");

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
    QCOMPARE(cell(0, 2), "ID(Dec)");
    QCOMPARE(cell(0, 13), "Timestamps (sec)");
    QCOMPARE(m_program->gridModel.headerData(2, Qt::Horizontal).toString(), "ID(Dec)");
    for (int col = 0; col < 14; ++col)
        QVERIFY(cell(1, col).isEmpty());
    QVERIFY(m_feedback.messages.empty());
}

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
    m_comm.feed("t1230\rT7FF8\re00000");
    m_comm.feed("12320102\r");
    QCOMPARE(m_program->list2.count(), size_t(3));
    QCOMPARE(m_program->list2.item(0), "e0000012320102");
    QCOMPARE(m_program->list2.item(2), "t1230");
    QCOMPARE(m_program->list1.item(0), "9 =>49 50 51 50 48 49 48 50 13 ");
    QCOMPARE(cell(3, 2), "2047");
    QCOMPARE(cell(4, 1), "1");
    QCOMPARE(cell(4, 6), "2");
    QTRY_COMPARE(ui().Label2->text(), "4");
}

void TstForm1::filterFocusRules()
{
    openPort();
    ui().chkCANIdTxt[0]->setFocus();
    QVERIFY(!ui().chkAllId->isChecked());
    ui().chkCANIdTxt[0]->click();
    ui().chkCANIdTxt[1]->setFocus();
    ui().chkCANIdTxt[1]->click();
    ui().CANIdTxt[1]->setText("7ff");

    // Both boxes: frames of identifier 0 or 7FF only.
    m_comm.feed("t0000\rt1230\re000007FF0\r");
    QCOMPARE(cell(1, 2), "0");
    QCOMPARE(cell(2, 2), "2047");
    QVERIFY(cell(3, 2).isEmpty());

    // Tabbing onto "View All ID " clears both identifier boxes, untouched itself.
    ui().chkAllId->setFocus();
    QVERIFY(!ui().chkCANIdTxt[0]->isChecked());
    QVERIFY(!ui().chkCANIdTxt[1]->isChecked());
    QVERIFY(!ui().chkAllId->isChecked());
    // No box ticked: lines are ignored completely.
    m_comm.feed("t4560\r");
    QVERIFY(cell(3, 2).isEmpty());
    QTRY_COMPARE(ui().Label2->text(), "2");
}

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
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), shown.chopped(1));
    QCOMPARE(m_feedback.beeps, beeps);
}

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

    QTest::mouseClick(ui().bClear, Qt::LeftButton);
    QCOMPARE(cell(0, 2), "ID(hex)");
    QVERIFY(cell(1, 5).isEmpty());
    // The count shows the old value until the next frame line.
    QTRY_COMPARE(ui().Label2->text(), "2");
    m_comm.feed("t0000\r");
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
    m_comm.feed(std::string("t1\"2\r\nx\xE9\r\r", 10));
    QTest::mouseClick(ui().cmdSave, Qt::LeftButton);
    QVERIFY(m_feedback.messages.empty());
    const QStringList files = QDir(m_folder.path()).entryList({"*_*.txt"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(QRegularExpression("^\\d{8}_\\d{6}\\.txt$").match(files.first()).hasMatch());
    QFile file(m_folder.filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\"t1\"2\"\r\n\"\nx\xE9\"\r\n\"\"\r\n"));
    QCOMPARE(m_program->list2.count(), size_t(3));
}

void TstForm1::saveFailureSaysWhy()
{
    // A regular file where the folder should be: no one, root included, can create files in it.
    const QString notAFolder = m_folder.filePath("plain-file");
    QFile blocker(notAFolder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_program.reset();
    m_program = std::make_unique<Program>(m_comm, m_clock, m_feedback, notAFolder);
    openPort();
    ui().Check2->click();
    m_comm.feed("t0000\r");
    QTest::mouseClick(ui().cmdSave, Qt::LeftButton);
    QCOMPARE(m_feedback.messages.size(), size_t(1));
    QVERIFY2(QString::fromStdString(m_feedback.messages[0]).contains(notAFolder), m_feedback.messages[0].c_str());
    QCOMPARE(m_program->list2.count(), size_t(1));
}

void TstForm1::noEntrySelectedUsesPortInForce()
{
    ui().Combo1->setCurrentIndex(2);
    ui().Combo1->activated(2);
    QCOMPARE(m_comm.commPort(), 3);
    ui().Combo1->setEditText("COM nine");
    m_comm.openError = "cannot open";
    QTest::mouseClick(ui().Command4, Qt::LeftButton);
    QCOMPARE(m_feedback.messages, std::vector<std::string>{"cannot open"});
    QCOMPARE(statusPanel(*ui().StatusBar1, "COM")->text(), "Open COM 3 Error !");
    QCOMPARE(ui().Command4->text(), "Open Com");
}

QTEST_MAIN(TstForm1)
#include "tst_form1.moc"
