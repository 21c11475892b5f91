/*
 * Feeds hand-built facts about a serial device to four advice functions and checks the text they
 * give the user. Each slot ending in _data fills a table, and the slot of the same name without
 * that ending then runs once for each row, building the input and calling one function. Permission
 * texts are checked by the parts they must and must not contain; the busy, refusal and
 * missing-device texts are compared whole, so a changed word, space or line break there fails the
 * row.
 */
#include "serial/portadvice.h"

#include <QTest>

using namespace orvessa;

using Present = std::vector<std::pair<int, std::string>>;
// Lets these types travel through addColumn and QFETCH, which store values by meta-type. Present
// needs its alias because the comma inside the pair would split the macro's argument in two.
Q_DECLARE_METATYPE(std::vector<DeviceHolder>)
Q_DECLARE_METATYPE(Present)
Q_DECLARE_METATYPE(DeviceRefusal)

// The fix-it texts, from the facts the system gave.
class TstPortAdvice : public QObject {
    Q_OBJECT
private slots:
    void permission_data();
    void permission();
    void busy_data();
    void busy();
    void refusal_data();
    void refusal();
    void missing_data();
    void missing();
};

void TstPortAdvice::permission_data()
{
    // The u on the modes in the rows is needed: Qt Test checks a value's type against its column,
    // and a plain 0660 would be an int.
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<bool>("inGroupNow");
    QTest::addColumn<bool>("inGroupAtLogin");
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QStringList>("neverSays");

    // $USER stays as it is in the expected text, for the user's shell to fill in.
    const QString join = "sudo usermod -aG dialout $USER";
    QTest::addRow("not in the group: the command to join it, and a new login")
        << 0660u << false << false << QStringList {"group dialout (mode 0660)", join, "log out and log in again"}
        << QStringList {"only its owner"};
    // A process gets its groups at login, so a user added since then is still refused. Only the
    // second flag is true here, and repeating the join command would be useless advice.
    QTest::addRow("joined, but this login is older: a new login only")
        << 0660u << false << true << QStringList {"in the group dialout already", "log out and log in again"}
        << QStringList {"usermod"};
    // The group digit of 0600 is 0, so membership would grant nothing.
    QTest::addRow("only the owner may open it: joining would not help")
        << 0600u << false << false << QStringList {"Only its owner root may open it", "does not help"}
        << QStringList {"usermod"};
    // The group digit 4 grants reading without writing, so this gets the same answer as 0600.
    QTest::addRow("group may only read") << 0640u << false << false << QStringList {"Only its owner root"}
                                         << QStringList {"usermod"};
    // Membership is in effect and the mode allows the group, yet opening failed; with no group
    // advice left to give, the owner text is expected.
    QTest::addRow("in the group and still refused") << 0660u << true << true << QStringList {"Only its owner root"}
                                                    << QStringList {"usermod"};
}

void TstPortAdvice::permission()
{
    QFETCH(unsigned, mode);
    QFETCH(bool, inGroupNow);
    QFETCH(bool, inGroupAtLogin);
    QFETCH(QStringList, says);
    QFETCH(QStringList, neverSays);
    // Owner and group are fixed here, which is where the root and dialout in the rows' texts come
    // from.
    const DeviceAccess access {"root", "dialout", mode, false, inGroupNow, inGroupAtLogin};
    const QString text = QString::fromStdString(permissionAdvice(access));
    QVERIFY2(text.startsWith("The device belongs to user root and group dialout"), qPrintable(text));
    for (const QString &part : says)
        QVERIFY2(text.contains(part), qPrintable(text));
    // Catches wrong advice standing beside the right one, which the loop above would let pass.
    for (const QString &part : neverSays)
        QVERIFY2(!text.contains(part), qPrintable(text));
}

void TstPortAdvice::busy_data()
{
    QTest::addColumn<std::vector<DeviceHolder>>("holders");
    QTest::addColumn<QString>("text");
    QTest::addRow("the system tells nobody")
        << std::vector<DeviceHolder> {}
        << "Another program holds the device; the system does not tell which. Close it there and open again.";
    // Holders keep their order, joined by a comma; an empty name becomes "a program", so process
    // 77 can still be found by its number.
    QTest::addRow("two holders, one without a name")
        << std::vector<DeviceHolder> {{4321, "minicom"}, {77, ""}}
        << "Another program holds the device: minicom (process 4321), a program (process 77). Close it there and "
           "open again.";
}

void TstPortAdvice::busy()
{
    QFETCH(std::vector<DeviceHolder>, holders);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(busyAdvice(holders)), text);
}

void TstPortAdvice::refusal_data()
{
    QTest::addColumn<DeviceRefusal>("refusal");
    QTest::addColumn<QString>("says");
    // Path and owner are the same for every lock, so the rows can quote them. A pid of 0 also
    // leaves the name empty, for a lock that told nothing.
    const auto lock = [](PortLock::State state, long pid) {
        return PortLock {state, "/var/lock/LCK..ttyUSB0", "root", DeviceHolder {pid, pid ? "minicom" : ""}};
    };
    const DeviceHolder farEnd {77, "orvessa-sim"};
    // Process 12 is both in the lock and in the holder list but is named once, and process 77 at
    // the far end must not be named at all.
    QTest::addRow("a live holder, the far end aside")
        << DeviceRefusal {lock(PortLock::State::Held, 12), {{12, "minicom"}}, {farEnd}, true, false}
        << "Another program holds the device: minicom (process 12). Close it there and open again.";
    // No holder is listed, so the process number and name in the text can come only from the lock.
    QTest::addRow("a stale lock: its file, owner and the command")
        << DeviceRefusal {lock(PortLock::State::Stale, 12), {}, {}, false, false}
        << "The device is locked by the lock file /var/lock/LCK..ttyUSB0 (owner root), left by process 12 "
           "(minicom), which no longer runs; this user may not remove it. Remove it with\n\n"
           "    sudo rm /var/lock/LCK..ttyUSB0\n\nand open again.";
    QTest::addRow("a lock this user may not read")
        << DeviceRefusal {lock(PortLock::State::Unreadable, 0), {}, {}, false, false}
        << "The device is locked by the lock file /var/lock/LCK..ttyUSB0 (owner root), which this user may not "
           "read, so the program that holds it is unknown. If no program uses the device, remove it with\n\n"
           "    sudo rm /var/lock/LCK..ttyUSB0\n\nand open again.";
    // With no lock and no holder, the last flag selects the exclusive-use text and the one before
    // it the pseudo-terminal remedy.
    QTest::addRow("a pseudo-terminal left in exclusive use, its far end known")
        << DeviceRefusal {{}, {}, {farEnd}, true, true}
        << "No running program holds the device, but it is still set for exclusive use by a program that ended "
           "without closing it. On a pseudo-terminal only restarting the program at its other end clears that: "
           "orvessa-sim (process 77).";
    // With no far end to name, the sentence ends in a full stop instead of a colon and a name.
    QTest::addRow("a pseudo-terminal left in exclusive use, its far end unseen")
        << DeviceRefusal {{}, {}, {}, true, true}
        << "No running program holds the device, but it is still set for exclusive use by a program that ended "
           "without closing it. On a pseudo-terminal only restarting the program at its other end clears that.";
    // The same state with the pseudo-terminal flag off: the remedy becomes replugging.
    QTest::addRow("a device left in exclusive use") << DeviceRefusal {{}, {}, {}, false, true}
                                                    << "No running program holds the device, but it is still set "
                                                       "for exclusive use by a program that ended without closing "
                                                       "it. Unplug the device and plug it in again.";
    // With every field at its default, the text is the one busyAdvice gives for an empty holder
    // list.
    QTest::addRow("nothing known") << DeviceRefusal {}
                                   << "Another program holds the device; the system does not tell which. Close it "
                                      "there and open again.";
}

void TstPortAdvice::refusal()
{
    QFETCH(DeviceRefusal, refusal);
    QFETCH(QString, says);
    QCOMPARE(QString::fromStdString(refusalAdvice(refusal)), says);
}

void TstPortAdvice::missing_data()
{
    QTest::addColumn<Present>("present");
    QTest::addColumn<bool>("recorder");
    QTest::addColumn<QString>("text");
    // Port number 0 marks a device that has no port, listed as "no entry" instead of "COM 0".
    const Present some{{1, "/dev/ttyUSB0 (FT232R USB UART by FTDI, serial number A1)"},
                       {2, "/dev/pts/7 (named by --port 2)"},
                       {0, "/dev/ttyS4 (UART)"}};
    const QString listed = "it stands for no device. Serial devices present:\n"
                           "    COM 1: /dev/ttyUSB0 (FT232R USB UART by FTDI, serial number A1)\n"
                           "    COM 2: /dev/pts/7 (named by --port 2)\n"
                           "    no entry: /dev/ttyS4 (UART)\n";
    // The 3 in both the option and the variable is the port number that missing() passes in.
    QTest::addRow("nothing present")
        << Present {} << false
        << "it stands for no device. No serial device is present: plug the converter in and open again, or name the "
           "device for COM 3 with\n\n    orvessa --port 3=DEVICE\n\nor the variable ORVESSA_COM3.";
    QTest::addRow("devices present, one beyond the ports, one named")
        << some << false
        << listed + "Choose the entry of the converter, or name the device for COM 3 with\n\n    orvessa --port 3=DEVICE\n\n"
                    "or the variable ORVESSA_COM3.";
    // The recorder has no port list and no --port: its --device takes a port or a device.
    QTest::addRow("recorder, nothing present")
        << Present {} << true
        << "it stands for no device. No serial device is present: plug the converter in and record again, or name its "
           "device with\n\n    orvessa-record --device DEVICE";
    // COMn is literal here: the recorder's text does not use the port number 3 it is given.
    QTest::addRow("recorder, devices present")
        << some << true
        << listed + "Name the converter by its port or its device:\n\n    orvessa-record --device COMn\n"
                    "    orvessa-record --device DEVICE";
}

void TstPortAdvice::missing()
{
    QFETCH(Present, present);
    QFETCH(bool, recorder);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(missingAdvice(3, "it stands for no device.", present,
                                                  recorder ? PortNaming::Recorder : PortNaming::Window)),
             text);
}

QTEST_GUILESS_MAIN(TstPortAdvice)
#include "tst_portadvice.moc"
