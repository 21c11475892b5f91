#include "tests/support/programrig.h"

#include <QCheckBox>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/mount.h>

using namespace orvessa;

namespace {

// A small filesystem of its own: the faults that file modes cannot cause
// for root, who runs the tests on some machines.
class SmallFilesystem {
public:
    SmallFilesystem(const QString &path, unsigned long flags)
        : m_path(path.toLocal8Bit()),
          m_mounted(::mount("tmpfs", m_path.constData(), "tmpfs", flags, "size=16k") == 0)
    {
    }
    ~SmallFilesystem()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_path;
    bool m_mounted;
};

// A saved list, or what a save writes into before it is complete.
QStringList saveFilesIn(const QString &folder)
{
    return QDir(folder).entryList({"*.txt*"}, QDir::Files | QDir::Hidden);
}

} // namespace

// Saving List2 where it cannot be written: the user is told where and why,
// nothing is left behind, and the program goes on receiving.
class TstSaveFaults : public QObject {
    Q_OBJECT
private slots:
    void saveFails_data();
    void saveFails();
};

void TstSaveFaults::saveFails_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("error"); // the system's error number; 0: any
    QTest::addRow("folder without write access (the process table)") << "proc" << 0;
    QTest::addRow("full device") << "full" << ENOSPC;
    QTest::addRow("read-only device") << "read-only" << EROFS;
}

void TstSaveFaults::saveFails()
{
    QFETCH(QString, place);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::optional<SmallFilesystem> filesystem;
    QString folder = "/proc";
    if (place != "proc") {
        folder = dir.path();
        filesystem.emplace(folder, place == "read-only" ? MS_RDONLY : 0);
        if (!filesystem->mounted())
            QSKIP("this user cannot mount a small filesystem");
    }

    ProgramRig rig(folder);
    rig.control<QCheckBox>("Check2")->click();
    rig.click("Command4");
    std::string lines;
    for (int i = 0; i < 2000; ++i)
        lines += "t12380102030405060708\r"; // 44 000 bytes, more than the device holds
    QVERIFY(rig.send(lines, [&] { return rig.list2().count() == 2000; }));

    rig.click("cmdSave");

    QCOMPARE(rig.feedback.messages.size(), size_t(1));
    const QString message = QString::fromStdString(rig.feedback.messages[0]);
    QVERIFY2(message.startsWith("List2 could not be saved to " + QDir::toNativeSeparators(folder + "/")),
             qPrintable(message));
    if (error != 0)
        QVERIFY2(message.endsWith(": " + qt_error_string(error)), qPrintable(message));
    QCOMPARE(saveFilesIn(folder), QStringList());
    QCOMPARE(rig.list2().count(), size_t(2000));
    QVERIFY(rig.pty->writeAll("t7FF0\r"));
    QTRY_COMPARE(rig.list2().count(), size_t(2001));
    QCOMPARE(rig.cell(2001, 2), "2047");
}

QTEST_MAIN(TstSaveFaults)
#include "tst_savefaults.moc"
