#include "tests/support/programrig.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QFile>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace orvessa;

namespace {

QByteArray bytes(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// The bytes List1 showed, read back from the numbers of its items.
std::string bytesShown(const ListStore &list1, int base)
{
    std::string bytes;
    for (size_t i = 0; i < list1.count(); ++i) {
        const std::string_view item = list1.item(i);
        const QString numbers = QString::fromLatin1(item.substr(item.find(" =>") + 3));
        for (const QString &number : numbers.split(' ', Qt::SkipEmptyParts))
            bytes.push_back(char(number.toInt(nullptr, base)));
    }
    return bytes;
}

// A grid stamp, "1.234567", in seconds.
double stampSeconds(QString text)
{
    return text.replace(',', '.').toDouble();
}

} // namespace

// What the wire can do to the program: a device that goes away mid-line and
// comes back, a flood without line ends, and bytes outside the protocol.
class TstDeviceFaults : public QObject {
    Q_OBJECT
private slots:
    void deviceVanishesMidLineAndComesBack();
    void closeComWhileWaitingIsNeverUndone();
    void periodicSendingGoesOnAfterReturn();
    void megabyteWithoutLineEnd();
    void bytesOutsideAscii();
};

// The converter drops off the bus for a second mid-line and comes back
// under the same name; the program opens it again by itself and the
// capture goes on as one.
void TstDeviceFaults::deviceVanishesMidLineAndComesBack()
{
    QTemporaryDir folder;
    ProgramRig rig(folder.path());
    rig.nameByLink();
    rig.control<QCheckBox>("Check1")->click();
    rig.control<QCheckBox>("Check2")->click();
    rig.click("Command4");
    QVERIFY(rig.comm().isOpen());
    QVERIFY(rig.pty->writeAll("t1230\rt45"));
    QTRY_COMPARE(bytesCounted(rig.list1()), size_t(9));
    const double firstStamp = stampSeconds(rig.cell(1, 13));

    rig.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.comm().isOpen(), kWait);
    QVERIFY2(rig.comPanel().startsWith("COM  1 lost, waiting for it"), qPrintable(rig.comPanel()));
    QTRY_VERIFY2(rig.notice().startsWith("COM 1 lost at "), qPrintable(rig.notice()));
    // Still in use as far as the user is concerned: one click ends the waiting.
    QCOMPARE(rig.control<QAbstractButton>("Command4")->text(), "Close Com");

    // Away for a second, looked for and not found meanwhile.
    QTest::qWait(1000);
    QVERIFY(!rig.comm().isOpen());
    QElapsedTimer away;
    away.start();
    rig.plugIn();
    QTRY_VERIFY_WITH_TIMEOUT(rig.comm().isOpen(), kWait);
    qInfo("opened again %lld ms after the device appeared", away.elapsed());

    QVERIFY2(rig.feedback.messages.empty(), rig.feedback.messages.empty() ? "" : rig.feedback.messages[0].c_str());
    QCOMPARE(rig.control<QAbstractButton>("Command4")->text(), "Close Com");
    QCOMPARE(rig.comPanel(), "COM  1   921600,N,8,1");
    // Away at least the second waited; how much longer depends on the
    // machine's load, so only the lower end is checked.
    const QRegularExpression back("^COM 1 back at \\d\\d:\\d\\d:\\d\\d after (\\d+\\.\\d) s$");
    QTRY_VERIFY2(back.match(rig.notice()).hasMatch(), qPrintable(rig.notice()));
    QVERIFY2(back.match(rig.notice()).captured(1).toDouble() >= 1.0, qPrintable(rig.notice()));
    QVERIFY(rig.pty->writeAll("t6781AA\r"));
    QTRY_COMPARE(rig.list2().count(), size_t(2));
    // The line the old device broke off is not glued to the new device's first line.
    QCOMPARE(bytes(rig.list2().item(1)), "t6781AA");
    QCOMPARE(rig.cell(2, 2), QString::number(0x678));
    QCOMPARE(rig.cell(2, 5), "170");
    // The stamps count on from the opening by Command4, across the second away.
    const double secondStamp = stampSeconds(rig.cell(2, 13));
    QVERIFY2(secondStamp >= firstStamp + 1.0, qPrintable(rig.cell(2, 13)));
    QTRY_COMPARE(rig.control<QLabel>("Label2")->text(), "2");

    // A save's news follows the port's record in the Notice tooltip; it
    // does not replace it.
    const QString record = rig.noticeToolTip();
    QVERIFY2(record.startsWith("COM 1 lost at ") && record.contains("\nCOM 1 back at "), qPrintable(record));
    rig.click("cmdSave");
    QTRY_VERIFY(rig.notice().startsWith("Saved "));
    QCOMPARE(rig.noticeToolTip(), record + "\n" + rig.notice());
}

// The user's Close Com while the device is away ends the waiting for good:
// the device coming back later is not opened.
void TstDeviceFaults::closeComWhileWaitingIsNeverUndone()
{
    ProgramRig rig;
    rig.nameByLink();
    rig.click("Command4");
    QVERIFY(rig.comm().isOpen());
    rig.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.comm().isOpen(), kWait);

    rig.click("Command4");
    QCOMPARE(rig.control<QAbstractButton>("Command4")->text(), "Open Com");
    QVERIFY2(rig.comPanel().startsWith("COM  1 lost: "), qPrintable(rig.comPanel()));
    rig.plugIn();
    // Several looks' worth of time in which a watch left running would have opened it.
    QTest::qWait(4 * ReturnWatch::kLookMs);
    QVERIFY(!rig.comm().isOpen());

    // The next opening is the user's own, with a new origin.
    rig.click("Command4");
    QVERIFY(rig.comm().isOpen());
    QCOMPARE(rig.comPanel(), "COM  1   921600,N,8,1");
    QVERIFY(rig.feedback.messages.empty());
}

// Periodic sending runs on while the device is away, sending nothing, and
// reaches the device again once it is back, in whole lines.
void TstDeviceFaults::periodicSendingGoesOnAfterReturn()
{
    ProgramRig rig;
    rig.nameByLink();
    rig.click("Command4");
    rig.click("smdSendCANMsg");
    Form2 &form2 = rig.program().form2;
    form2.findChild<QLineEdit *>("IntervalVal")->setText("10");
    form2.findChild<QAbstractButton *>("AutoCmd")->click();
    QVERIFY(rig.readWire(2 * 6).starts_with("t0000\rt0000\r"));

    rig.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.comm().isOpen(), kWait);
    const auto ticks = [&] { return form2.findChild<QLineEdit *>("Text1")->text().toInt(); };
    const int ticksAtLoss = ticks();
    QTRY_VERIFY_WITH_TIMEOUT(ticks() >= ticksAtLoss + 5, kWait);
    rig.plugIn();
    QTRY_VERIFY_WITH_TIMEOUT(rig.comm().isOpen(), kWait);

    const size_t before = rig.readWire(0).size();
    const std::string line = "t0000\r";
    QCOMPARE(rig.readWire(before + 5 * line.size()).substr(before, 5 * line.size()),
             line + line + line + line + line);
    form2.findChild<QAbstractButton *>("StopCmd")->click();
}

// A converter gone wild: a megabyte with no carriage return, then frames.
// The line is cut at 4001 bytes, List1 still shows every byte, and the
// frames after the next carriage return are decoded.
void TstDeviceFaults::megabyteWithoutLineEnd()
{
    ProgramRig rig;
    rig.control<QCheckBox>("Check1")->click();
    rig.control<QCheckBox>("Check2")->click();
    rig.click("Command4");
    QRandomGenerator random(20240131);
    std::string flood(1 << 20, 'x');
    for (size_t i = 1; i < flood.size(); ++i)
        do
            flood[i] = char(random.bounded(256));
        while (flood[i] == '\r');
    const std::string frames = "\rt12380102030405060708\re1FFFFFFF2AABB\r";

    QVERIFY(rig.send(flood + frames, [&] { return rig.list2().count() == 3; }));

    QCOMPARE(rig.list2().item(0).size(), size_t(4001));
    QVERIFY(rig.list2().item(0) == std::string_view(flood).substr(0, 4001));
    QCOMPARE(bytes(rig.list2().item(1)), "t12380102030405060708");
    QCOMPARE(bytes(rig.list2().item(2)), "e1FFFFFFF2AABB");
    QCOMPARE(bytesCounted(rig.list1()), flood.size() + frames.size());
    QTRY_COMPARE(rig.control<QLabel>("Label2")->text(), "2");
    const QStringList row1 = {"0", "0", "291", "0", "8", "1", "2", "3", "4", "5", "6", "7", "8"};
    for (int col = 0; col < row1.size(); ++col)
        QCOMPARE(rig.cell(1, col), row1[col]);
    QCOMPARE(rig.cell(2, 2), "536870911");
    QCOMPARE(rig.cell(2, 6), "187");
}

// Bytes 0 to 31 and 128 to 255 pass through as they are: into both lists,
// onto the screen as Latin-1, and into the saved file.
void TstDeviceFaults::bytesOutsideAscii()
{
    QTemporaryDir folder;
    ProgramRig rig(folder.path());
    rig.control<QCheckBox>("Check1")->click();
    rig.control<QCheckBox>("Check2")->click();
    rig.control<QRadioButton>("Option2(1)")->click();
    rig.click("Command4");
    std::string frame = "t1238";
    for (int b = 0; b < 256; ++b)
        if (b != '\r')
            frame.push_back(char(b));
    std::string high;
    for (int b = 128; b < 256; ++b)
        high.push_back(char(b));
    const std::string wire = frame + '\r' + high + '\r';

    QVERIFY(rig.pty->writeAll(wire));
    QTRY_COMPARE(rig.list2().count(), size_t(2));

    QVERIFY(rig.list2().item(0) == frame);
    QVERIFY(rig.list2().item(1) == high);
    // The list shows its rows from the next screen tick on.
    const QAbstractItemModel &shown = rig.program().list2;
    QTRY_COMPARE(shown.rowCount(), 2);
    QCOMPARE(shown.data(shown.index(0, 0)).toString(), QString::fromLatin1(frame.data(), qsizetype(frame.size())));
    QVERIFY(bytesShown(rig.list1(), 16) == wire);
    // Identifier 123 and DLC 8; no data byte reads as hexadecimal, so D1 to D8 stay empty.
    QCOMPARE(rig.cell(1, 2), "123");
    QCOMPARE(rig.cell(1, 4), "8");
    for (int col = 5; col <= 12; ++col)
        QCOMPARE(rig.cell(1, col), QString());
    QTRY_COMPARE(rig.control<QLabel>("Label2")->text(), "1");

    rig.click("cmdSave");
    QTRY_VERIFY(rig.notice().startsWith("Saved "));
    QVERIFY(rig.feedback.messages.empty());
    const QStringList saved = QDir(folder.path()).entryList({"*.txt"});
    QCOMPARE(saved.size(), 1);
    QFile file(folder.filePath(saved[0]));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toStdString(), '"' + frame + "\"\r\n\"" + high + "\"\r\n");
}

QTEST_MAIN(TstDeviceFaults)
#include "tst_devicefaults.moc"
