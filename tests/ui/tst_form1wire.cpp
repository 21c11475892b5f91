/*
 * Clicks and key presses on Form1 open and close the port, bytes go in at the far end through the
 * rig's pty, and the checks read back the list, the cells, the port panel and the button caption.
 * init builds a new ProgramRig before a test and cleanup destroys it, so no open port or window
 * state passes to the next one. Results of a click are compared at once; whatever has to travel
 * through the event loop is polled for.
 */
#include "tests/support/programrig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

using namespace orvessa;

// The whole receive path over a real serial port: a pseudo-terminal plays the converter.
class TstForm1Wire : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void linesInUnevenChunks();
    void missingDevice();
    void lostDeviceIsWaitedForUntilCloseCom();
    void enterOnOpenComOpensThePort();

private:
    // Looked up through m_rig at each call, so it is valid only between init and cleanup.
    const Form1Layout &ui() const { return m_rig->program().form1.controls(); }

    std::unique_ptr<ProgramRig> m_rig;
};

// When a check fails here, Qt Test skips the test function, so the tests may rely on a valid pty
// and an exposed window.
void TstForm1Wire::init()
{
    m_rig = std::make_unique<ProgramRig>();
    // missingDevice selects this second port and expects the path in the error message.
    m_rig->name("ORVESSA_COM2", "/dev/orvessa-no-such-device");
    QVERIFY2(m_rig->pty->isValid(), m_rig->pty->error().c_str());
    QVERIFY(QTest::qWaitForWindowExposed(&m_rig->program().form1));
}

void TstForm1Wire::cleanup()
{
    m_rig.reset();
}

void TstForm1Wire::linesInUnevenChunks()
{
    ui().Check2->click();
    QTest::mouseClick(ui().Command4, Qt::LeftButton);
    QVERIFY2(m_rig->feedback.messages.empty(), m_rig->feedback.messages.empty() ? "" : m_rig->feedback.messages[0].c_str());
    QCOMPARE(ui().Command4->text(), "Close Com");
    QCOMPARE(m_rig->comPanel(), "COM  1   921600,N,8,1");

    std::string stream;
    std::vector<std::string> lines;
    const int frames = 3000;
    // Odd and even frames differ in kind and length: 22 bytes with the carriage return for t, 15
    // for e, so chunk borders fall at shifting places within the lines.
    for (int i = 0; i < frames; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, i % 2 ? "t%03X8%016X" : "e%08X2%04X", i & 0x7FF, i);
        lines.emplace_back(line);
        stream += line;
        stream += '\r';
    }
    // The terminal holds only a few kilobytes, so the feed runs beside the event loop.
    bool fed = true;
    std::thread feeder([&] {
        // The chunk length runs 1, 8, 57, 400, 1301, 108 and so on, staying within 1 to 1500;
        // substr shortens the last chunk to what is left.
        for (size_t at = 0, step = 1; at < stream.size(); at += step, step = step * 7 % 1500 + 1)
            fed = fed && m_rig->pty->writeAll(std::string_view(stream).substr(at, step));
    });
    // The result is kept and checked after the join: a failing QVERIFY returns at once, and
    // destroying a thread that is still joinable ends the program. The join also makes it sound to
    // read fed here.
    const bool arrived = QTest::qWaitFor([&] { return m_rig->list2().count() == size_t(frames); }, 20000);
    feeder.join();
    QVERIFY(fed);
    QVERIFY2(arrived, qPrintable(QString::number(m_rig->list2().count())));
    for (size_t i = 0; i < lines.size(); ++i)
        QCOMPARE(std::string(m_rig->list2().item(i)), lines[i]);
    // The last frame, 2999 = 0xBB7: identifier 0x3B7, D7 = 0x0B, D8 = 0xB7.
    QCOMPARE(m_rig->cell(frames, 0), QString::number(frames - 1));
    QCOMPARE(m_rig->cell(frames, 2), QString::number(0x3B7));
    QCOMPARE(m_rig->cell(frames, 11), "11");
    QCOMPARE(m_rig->cell(frames, 12), "183");
    QTRY_COMPARE(ui().Label2->text(), QString::number(frames));
}

void TstForm1Wire::missingDevice()
{
    ui().Combo1->setCurrentIndex(1);
    // Setting the index from code does not emit activated, which Qt reserves for a user's choice,
    // so the test emits it itself.
    ui().Combo1->activated(1);
    QTest::mouseClick(ui().Command4, Qt::LeftButton);
    QCOMPARE(m_rig->feedback.messages.size(), size_t(1));
    QVERIFY2(QString::fromStdString(m_rig->feedback.messages[0]).contains("/dev/orvessa-no-such-device"),
             m_rig->feedback.messages[0].c_str());
    QCOMPARE(m_rig->comPanel(), "Open COM 2 Error !");
    QCOMPARE(ui().Command4->text(), "Open Com");
}

void TstForm1Wire::lostDeviceIsWaitedForUntilCloseCom()
{
    m_rig->nameByLink();
    QTest::mouseClick(ui().Command4, Qt::LeftButton);
    QVERIFY(m_rig->comm().isOpen());
    // The first line is complete, with identifier 0x123 = 291; t45 has no carriage return, so the
    // device disappears in the middle of a line.
    QVERIFY(m_rig->pty->writeAll("t1230\rt45"));
    QTRY_COMPARE(m_rig->cell(1, 2), "291");
    m_rig->unplug();
    QTRY_VERIFY(!m_rig->comm().isOpen());
    QVERIFY2(m_rig->comPanel().startsWith("COM  1 lost, waiting for it: "), qPrintable(m_rig->comPanel()));
    QCOMPARE(ui().Command4->text(), "Close Com");

    // Close Com ends the waiting; Open Com then opens as ever.
    QTest::mouseClick(ui().Command4, Qt::LeftButton);
    QCOMPARE(ui().Command4->text(), "Open Com");
    QVERIFY2(m_rig->comPanel().startsWith("COM  1 lost: "), qPrintable(m_rig->comPanel()));
    // The device returns only after Close Com has ended the waiting, so it is the next click that
    // opens the port.
    m_rig->plugIn();
    QTest::mouseClick(ui().Command4, Qt::LeftButton);
    QVERIFY(m_rig->comm().isOpen());
    QCOMPARE(ui().Command4->text(), "Close Com");
    QCOMPARE(m_rig->comPanel(), "COM  1   921600,N,8,1");
}

void TstForm1Wire::enterOnOpenComOpensThePort()
{
    Form1 &form1 = m_rig->program().form1;
    // Key presses need an active window for the focus to count.
    form1.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form1));
    QPushButton *button = ui().Command4;
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    QVERIFY2(m_rig->feedback.messages.empty(), m_rig->feedback.messages.empty() ? "" : m_rig->feedback.messages[0].c_str());
    QCOMPARE(button->text(), "Close Com");
    QVERIFY(m_rig->comm().isOpen());
    QVERIFY(m_rig->pty->writeAll("t12381122334455667788\r"));
    QTRY_COMPARE(ui().Label2->text(), "1");
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here as well.
QTEST_MAIN(TstForm1Wire)
#include "tst_form1wire.moc"
