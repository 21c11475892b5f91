#include "recordingfeedback.h"
#include "serial/serialportcomm.h"
#include "sim/ptypair.h"
#include "ui/program.h"
#include "ui/statusbar.h"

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
    void lostDeviceCanBeOpenedAgain();
    void enterOnOpenComOpensThePort();

private:
    const Form1Layout &ui() const { return m_program->form1.controls(); }
    QString cell(int row, int col) const
    {
        return m_program->grid.data(m_program->grid.index(row, col)).toString();
    }
    QString comPanel() const { return statusPanel(*ui().StatusBar1, "COM")->text(); }

    std::unique_ptr<sim::PtyPair> m_pty;
    SteadyCounterClock m_clock;
    std::unique_ptr<SerialPortComm> m_comm;
    RecordingFeedback m_feedback;
    std::unique_ptr<Program> m_program;
};

void TstForm1Wire::init()
{
    m_pty = std::make_unique<sim::PtyPair>();
    QVERIFY2(m_pty->isValid(), m_pty->error().c_str());
    qputenv("ORVESSA_COM1", QByteArray::fromStdString(m_pty->slavePath()));
    qputenv("ORVESSA_COM2", "/dev/orvessa-no-such-device");
    m_feedback = RecordingFeedback();
    m_comm = std::make_unique<SerialPortComm>();
    m_program = std::make_unique<Program>(*m_comm, m_clock, m_feedback, QDir::tempPath());
    m_program->form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_program->form1));
}

void TstForm1Wire::cleanup()
{
    m_program.reset();
    m_comm.reset();
    m_pty.reset();
}

void TstForm1Wire::linesInUnevenChunks()
{
    ui().Check2->click();
    QTest::mouseClick(ui().Command4, Qt::LeftButton);
    QVERIFY2(m_feedback.messages.empty(), m_feedback.messages.empty() ? "" : m_feedback.messages[0].c_str());
    QCOMPARE(ui().Command4->text(), "Close Com");
    QCOMPARE(comPanel(), "COM  1   921600,N,8,1");

    std::string stream;
    std::vector<std::string> lines;
    const int frames = 3000;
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
        for (size_t at = 0, step = 1; at < stream.size(); at += step, step = step * 7 % 1500 + 1)
            fed = fed && m_pty->writeAll(std::string_view(stream).substr(at, step));
    });
    const bool arrived = QTest::qWaitFor([&] { return m_program->list2.count() == size_t(frames); }, 20000);
    feeder.join();
    QVERIFY(fed);
    QVERIFY2(arrived, qPrintable(QString::number(m_program->list2.count())));
    for (size_t i = 0; i < lines.size(); ++i)
        QCOMPARE(std::string(m_program->list2.item(i)), lines[i]);
    // The last frame, 2999 = 0xBB7: identifier 0x3B7, D7 = 0x0B, D8 = 0xB7.
    QCOMPARE(cell(frames, 0), QString::number(frames - 1));
    QCOMPARE(cell(frames, 2), QString::number(0x3B7));
    QCOMPARE(cell(frames, 11), "11");
    QCOMPARE(cell(frames, 12), "183");
    QTRY_COMPARE(ui().Label2->text(), QString::number(frames));
}

void TstForm1Wire::missingDevice()
{
    ui().Combo1->setCurrentIndex(1);
    ui().Combo1->activated(1);
    QTest::mouseClick(ui().Command4, Qt::LeftButton);
    QCOMPARE(m_feedback.messages.size(), size_t(1));
    QVERIFY2(QString::fromStdString(m_feedback.messages[0]).contains("/dev/orvessa-no-such-device"),
             m_feedback.messages[0].c_str());
    QCOMPARE(comPanel(), "Open COM 2 Error !");
    QCOMPARE(ui().Command4->text(), "Open Com");
}

void TstForm1Wire::lostDeviceCanBeOpenedAgain()
{
    m_pty->holdSlave();
    QTest::mouseClick(ui().Command4, Qt::LeftButton);
    QVERIFY(m_comm->isOpen());
    QVERIFY(m_pty->writeAll("t1230\rt45"));
    QTRY_COMPARE(cell(1, 2), "291");
    m_pty->closeMaster();
    QTRY_VERIFY(!m_comm->isOpen());
    QVERIFY2(comPanel().contains("lost"), qPrintable(comPanel()));
    QCOMPARE(ui().Command4->text(), "Open Com");
}

void TstForm1Wire::enterOnOpenComOpensThePort()
{
    m_program->form1.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_program->form1));
    QPushButton *button = ui().Command4;
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    QVERIFY2(m_feedback.messages.empty(), m_feedback.messages.empty() ? "" : m_feedback.messages[0].c_str());
    QCOMPARE(button->text(), "Close Com");
    QVERIFY(m_comm->isOpen());
    QVERIFY(m_pty->writeAll("t12381122334455667788\r"));
    QTRY_COMPARE(ui().Label2->text(), "1");
}

QTEST_MAIN(TstForm1Wire)
#include "tst_form1wire.moc"
