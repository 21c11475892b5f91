/*
 * Operates a Form2 as a user would and compares the bytes that reach the far end of the line with
 * the expected text. init connects a pseudo-terminal, the serial port and the form in that order,
 * and cleanup takes them down in reverse. What arrives collects in m_wire, mainly through
 * readWire, which has to keep the event loop running meanwhile. oneSend checks a single message
 * per row, while periodicSending uses the count shown in Text1 to predict the whole stream.
 */
#include "sim/ptypair.h"
#include "tests/support/recorders.h"
#include "transmit/qtticktimer.h"
#include "ui/form2.h"
#include "ui/program.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace orvessa;
using namespace std::chrono_literals;

namespace {

constexpr int kWait = 10000; // ms; generous, only reached when something is broken

} // namespace

// The send window on a real serial port whose other end is a pseudo-terminal.
class TstForm2Wire : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void oneSend_data();
    void oneSend();
    void periodicSending();

private:
    QLineEdit *edit(const QString &name) { return m_form->findChild<QLineEdit *>(name); }
    QLineEdit *field(int i) { return edit(QStringLiteral("CANPara(%1)").arg(i)); }
    QPushButton *button(const QString &name) { return m_form->findChild<QPushButton *>(name); }
    int shownCount() { return edit("Text1")->text().toInt(); }
    // Runs the event loop, so the port writes, until the other end holds n bytes.
    std::string readWire(size_t n)
    {
        // Returns all that has arrived, which may be more than n bytes. When the time runs out it
        // returns what there is, so the caller's comparison shows what is lacking.
        QDeadlineTimer deadline(kWait);
        while (m_wire.size() < n && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            m_pty->readSome(m_wire, 5ms);
        }
        return m_wire;
    }

    std::unique_ptr<sim::PtyPair> m_pty;
    std::unique_ptr<SystemParts> m_system;
    // Points into *m_system and owns nothing, so it is valid only as long as that object lives.
    SerialPortComm *m_comm = nullptr;
    RecordingFeedback m_feedback;
    QtTickTimer m_sendTimer;
    QtTickTimer m_settleTimer;
    std::unique_ptr<Form2> m_form;
    std::string m_wire;
};

void TstForm2Wire::init()
{
    m_pty = std::make_unique<sim::PtyPair>();
    QVERIFY2(m_pty->isValid(), m_pty->error().c_str());
    // Port number 1 is mapped to the pseudo-terminal's path, so the pty has to exist before this,
    // and the port has to be open before the form is built on it.
    m_system = std::make_unique<SystemParts>(PortOverrides {{1, m_pty->slavePath()}});
    m_comm = &m_system->comm;
    m_comm->setCommPort(1);
    QVERIFY(m_comm->setSettings("921600,N,8,1").ok());
    const Status opened = m_comm->open();
    // The condition keeps error() from being read on a status that is ok.
    QVERIFY2(opened.ok(), opened.ok() ? "" : opened.error().c_str());
    m_form = std::make_unique<Form2>(*m_comm, m_feedback, m_sendTimer, m_settleTimer);
    m_form->open();
    // A widget gets the keyboard focus only in an active window, and oneSend relies on fields
    // gaining and losing it.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // The test object lives through all rows, so bytes left from the previous row would otherwise
    // count for this one.
    m_wire.clear();
}

void TstForm2Wire::cleanup()
{
    // The form uses the port inside *m_system, and that port uses the pty, so the user goes before
    // what it uses.
    m_form.reset();
    m_comm = nullptr;
    m_system.reset();
    m_pty.reset();
}

void TstForm2Wire::oneSend_data()
{
    QTest::addColumn<QStringList>("head"); // typed into id, mode, rtr, dlc, d1; empty: as opened
    QTest::addColumn<QString>("freeText"); // null: field mode
    QTest::addColumn<QByteArray>("wire");
    QTest::addRow("fields as opened") << QStringList {} << QString() << QByteArray("t0000\r");
    // T, the three-digit identifier and the length 8 follow each other, with no data bytes
    // although the length is 8.
    QTest::addRow("standard remote, dlc 8") << QStringList {"7FF", "0", "1", "8", "00"} << QString()
                                            << QByteArray("T7FF8\r");
    // The identifier 123 is padded to 00000123, then come the length 1 and the data byte 5 as 05.
    QTest::addRow("extended data, one byte") << QStringList {"123", "1", "0", "1", "5"} << QString()
                                             << QByteArray("e00000123105\r");
    // The accented letter must go out as the single byte E9, not as the two bytes of UTF-8.
    QTest::addRow("free text with a latin-1 character") << QStringList {} << QString("t12F2 caf\u00e9")
                                                        << QByteArray("t12F2 caf\xe9\r");
}

void TstForm2Wire::oneSend()
{
    QFETCH(QStringList, head);
    QFETCH(QString, freeText);
    QFETCH(QByteArray, wire);
    // Mode first: leaving it sets the width the identifier is typed into.
    for (const int i : {1, 0, 2, 3, 4}) {
        if (i >= head.size())
            continue;
        // On focus by Tab a line edit selects its whole text, so the typed keys replace what the
        // form opened with. Without the selection, a field already filled to its maximum length
        // would take no more.
        field(i)->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field(i), head[i]);
    }
    // A null string and not an empty one marks field mode. The check box is cleared first, as
    // SendCANMsg is disabled while the form is as opened.
    if (!freeText.isNull()) {
        m_form->findChild<QCheckBox *>("CANChkBox")->setChecked(false);
        edit("SendCANMsg")->setText(freeText);
    }
    QTest::mouseClick(button("SendCmd"), Qt::LeftButton);
    QCOMPARE(QByteArray::fromStdString(readWire(size_t(wire.size()))), wire);
}

void TstForm2Wire::periodicSending()
{
    edit("IntervalVal")->setText("2");
    button("AutoCmd")->click();
    QTRY_VERIFY_WITH_TIMEOUT(shownCount() >= 5, kWait);
    // No events run between reading the count and changing the identifier, so exactly this many
    // messages carry the old one.
    const int before = shownCount();
    field(0)->setText("7FF");
    QTRY_VERIFY_WITH_TIMEOUT(shownCount() >= before + 5, kWait);
    button("StopCmd")->click();
    const int total = shownCount();

    // With before = 5 and total = 11 this is five times t0000 and then six times t7FF0: the change
    // must take effect at the next send, with none lost or repeated.
    std::string expected;
    for (int i = 0; i < total; ++i)
        expected += i < before ? "t0000\r" : "t7FF0\r";
    QCOMPARE(QByteArray::fromStdString(readWire(expected.size())), QByteArray::fromStdString(expected));
    // readWire stops once enough has come, so a further read is needed to notice bytes beyond the
    // expected ones.
    m_pty->readSome(m_wire, 50ms);
    QCOMPARE(m_wire.size(), expected.size());
}

QTEST_MAIN(TstForm2Wire)
#include "tst_form2wire.moc"
