/*
 * Drives the program through its own controls with settings and interval texts it cannot use, and
 * checks that what was in force before stays in force. Each test builds its own rig, so no state
 * passes from one data row to the next. The settings tests end in a shared helper that opens the
 * port and receives one frame, which proves the port still works after the bad text. The interval
 * test counts ticks instead and compares that count with the bytes on the wire.
 */
#include "tests/support/programrig.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace orvessa;

namespace {

QString text(const std::string &bytes)
{
    return QString::fromStdString(bytes);
}

} // namespace

// Texts the user can type that the program cannot use: the port settings
// and the interval of periodic sending, over a real port.
class TstInputFaults : public QObject {
    Q_OBJECT
private slots:
    void garbageSettingsKeepThoseInForce_data();
    void garbageSettingsKeepThoseInForce();
    void settingsTheDeviceRefuses();
    void garbageIntervalWhileTimerRuns();

private:
    // Needs the port closed, since the same button opens and closes it. The identifier arrives in
    // hex and is shown in decimal: 123 gives 256 + 32 + 3 = 291. A failed check returns from this
    // helper only, so the caller's next lines still run.
    static void expectFramesFlow(ProgramRig &rig)
    {
        rig.click("Command4");
        QCOMPARE(rig.control<QPushButton>("Command4")->text(), "Close Com");
        QVERIFY(rig.pty->writeAll("t1230\r"));
        QTRY_COMPARE(rig.cell(1, 2), "291");
    }
};

void TstInputFaults::garbageSettingsKeepThoseInForce_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addRow("letters") << "x,y,z,w";
    QTest::addRow("empty") << "";
    QTest::addRow("three fields") << "921600,N,8";
    // An unsigned 32-bit number ends at 4294967295.
    QTest::addRow("baud beyond 32 bits") << "99999999999,N,8,1";
    QTest::addRow("unknown parity") << "9600,Q,8,1";
    // Looks like 9600, but none of these digits is ASCII.
    QTest::addRow("full-width digits") << QString::fromUtf8("\uff19\uff16\uff10\uff10,N,8,1");
    QTest::addRow("4000 characters of junk") << QString(4000, QChar(u'\u00e9'));
}

void TstInputFaults::garbageSettingsKeepThoseInForce()
{
    QFETCH(QString, settings);
    ProgramRig rig;

    rig.selectPort(settings);

    QCOMPARE(rig.feedback.messages.size(), size_t(1));
    QVERIFY2(text(rig.feedback.messages[0]).contains("cannot use the settings"), rig.feedback.messages[0].c_str());
    QCOMPARE(rig.comPanel(), "COM  1   921600,N,8,1");
    expectFramesFlow(rig);
    // Still one message: opening the port added none.
    QCOMPARE(rig.feedback.messages.size(), size_t(1));
}

// A text that reads as settings but that the device does not support: the
// opening fails and says why; corrected settings open it.
void TstInputFaults::settingsTheDeviceRefuses()
{
    ProgramRig rig;
    rig.selectPort("921600,E,8,1");
    // The text is accepted on selection; the refusal comes only when the port is opened.
    QVERIFY(rig.feedback.messages.empty());

    rig.click("Command4");

    QCOMPARE(rig.feedback.messages.size(), size_t(1));
    QVERIFY2(text(rig.feedback.messages[0]).contains("parity E"), rig.feedback.messages[0].c_str());
    QCOMPARE(rig.comPanel(), "Open COM 1 Error !");
    // The button must be back at opening, because the helper below clicks it again.
    QCOMPARE(rig.control<QPushButton>("Command4")->text(), "Open Com");
    QVERIFY(!rig.comm().isOpen());

    rig.selectPort("9600,N,8,1");
    QCOMPARE(rig.comPanel(), "COM  1   9600,N,8,1");
    expectFramesFlow(rig);
}

// Editing the interval into texts that are no interval leaves the running
// timer at its pace: no message, no stop, and every tick's frame on the wire.
void TstInputFaults::garbageIntervalWhileTimerRuns()
{
    ProgramRig rig;
    rig.click("Command4");
    rig.click("smdSendCANMsg");
    Form2 &form2 = rig.program().form2;
    auto *interval = form2.findChild<QLineEdit *>("IntervalVal");
    auto *count = form2.findChild<QLineEdit *>("Text1");
    const auto ticks = [count] { return count->text().toInt(); };
    interval->setText("2");
    form2.findChild<QPushButton *>("AutoCmd")->click();
    QTRY_VERIFY_WITH_TIMEOUT(ticks() >= 3, kWait);

    const QStringList garbage = {"abc", "", " ", "-5", "99999", "1e9",
                                 "0x10", "1.5.5", "2;", QString::fromUtf8("\uff12")};
    for (const QString &typed : garbage) {
        interval->setText(typed);
        // Taken after the edit, so both awaited ticks come with the garbage in the field.
        const int before = ticks();
        QTRY_VERIFY2_WITH_TIMEOUT(ticks() >= before + 2, qPrintable("after \"" + typed + "\""), kWait);
        QVERIFY(!form2.findChild<QPushButton *>("AutoCmd")->isEnabled());
        QVERIFY(form2.findChild<QPushButton *>("StopCmd")->isEnabled());
    }
    interval->setText("3");
    const int before = ticks();
    QTRY_VERIFY_WITH_TIMEOUT(ticks() >= before + 2, kWait);
    form2.findChild<QPushButton *>("StopCmd")->click();

    QVERIFY(rig.feedback.messages.empty());
    // Built after Stop from the final count, six bytes a tick: 25 ticks make 150 bytes.
    std::string expected;
    for (int i = ticks(); i > 0; --i)
        expected += "t0000\r";
    QCOMPARE(QByteArray::fromStdString(rig.readWire(expected.size())), QByteArray::fromStdString(expected));
}

QTEST_MAIN(TstInputFaults)
#include "tst_inputfaults.moc"
