#include "tests/support/programrig.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstdio>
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

// Frame line n of a stream the test plays, without its carriage return.
std::string frameText(size_t n)
{
    char text[32];
    const int size = std::snprintf(text, sizeof text, "t%03zX8%016zX", n % 0x800, n);
    return std::string(text, size_t(size));
}

std::string frameLines(size_t first, size_t count)
{
    std::string lines;
    for (size_t n = first; n < first + count; ++n)
        lines += frameText(n) + '\r';
    return lines;
}

QByteArray savedLine(std::string_view entry)
{
    return '"' + QByteArray(entry.data(), qsizetype(entry.size())) + "\"\r\n";
}

QByteArray savedLines(const std::vector<std::string> &entries)
{
    QByteArray bytes;
    for (const std::string &entry : entries)
        bytes += savedLine(entry);
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

int shownFrames(const ProgramRig &rig)
{
    return rig.control<QLabel>("Label2")->text().toInt();
}

} // namespace

// Saving List2 where it cannot be written: the user is told where and why,
// nothing is left behind, and the program goes on receiving.
class TstSaveFaults : public QObject {
    Q_OBJECT
private slots:
    void saveFails_data();
    void saveFails();
    void receptionGoesOnWhileSaving_data();
    void receptionGoesOnWhileSaving();
    void fullStoreKeepsWhatItHolds();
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

    QTRY_COMPARE(rig.feedback.messages.size(), size_t(1));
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

void TstSaveFaults::receptionGoesOnWhileSaving_data()
{
    QTest::addColumn<bool>("clearDuringSave");
    QTest::addRow("lines keep arriving") << false;
    QTest::addRow("lines keep arriving and List2 is cleared") << true;
}

// Frames pour in over the port while a long List2 is saved: the port is
// read on and everything is shown during the save, and the file holds
// the list exactly as it stood at the click.
void TstSaveFaults::receptionGoesOnWhileSaving()
{
    QFETCH(bool, clearDuringSave);
    // Enough that the save outlasts a pause of the busy machine.
    constexpr size_t kHeld = 1000000;
    // Far more than the terminal buffers, and more than arrive while the
    // save runs, however fast the program reads.
    constexpr size_t kArriving = 60000;
    QTemporaryDir dir;
    ProgramRig rig(dir.path());
    rig.control<QCheckBox>("Check2")->click();
    rig.click("Command4");
    // The file as the list stands at the click, and its number of lines.
    QByteArray atClick;
    size_t listedAtClick = 0;
    const auto listed = [&](std::string_view line) {
        atClick += savedLine(line);
        ++listedAtClick;
    };
    for (size_t n = 0; n < kHeld; ++n) {
        const std::string line = "held " + frameText(n);
        rig.list2().addBottom(line);
        listed(line);
    }
    QVERIFY(rig.send(frameLines(0, 10), [&] { return shownFrames(rig) == 10; }));
    for (size_t n = 0; n < 10; ++n)
        listed(frameText(n));
    QCOMPARE(rig.list2().count(), listedAtClick);

    std::atomic<bool> written = false;
    std::atomic<bool> writing = true;
    std::thread writer([&] {
        written = rig.pty->writeAll(frameLines(10, kArriving));
        writing = false;
    });
    // The save starts once lines are pouring in; what came so far is in the file.
    QDeadlineTimer deadline(kWait);
    while (rig.list2().count() == listedAtClick && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const size_t beforeClick = rig.list2().count() - listedAtClick;
    for (size_t n = listedAtClick; n < rig.list2().count(); ++n)
        listed(rig.list2().item(n));
    rig.click("cmdSave");
    if (clearDuringSave)
        rig.click("Command2");
    const size_t listedBefore = clearDuringSave ? 0 : listedAtClick;
    const size_t toArrive = kArriving - beforeClick;
    const auto arrived = [&] { return rig.list2().count() - listedBefore; };
    size_t arrivedWhileSaving = 0;
    while ((writing || arrived() < toArrive || !rig.notice().startsWith("Saved ")) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!rig.notice().startsWith("Saved "))
            arrivedWhileSaving = arrived();
    }
    writer.join();

    QVERIFY(written);
    QVERIFY2(beforeClick < kArriving, "every line came before the save began");
    QVERIFY2(arrivedWhileSaving > 0, "no line was listed while List2 was saved");
    QCOMPARE(arrived(), toArrive);
    QTRY_COMPARE(shownFrames(rig), int(10 + kArriving));
    QVERIFY(rig.feedback.messages.empty());
    const QStringList saved = QDir(dir.path()).entryList({"*.txt*"}, QDir::Files | QDir::Hidden);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(rig.notice(), QString("Saved %1 lines to %2 in %3")
                               .arg(listedAtClick)
                               .arg(saved[0], QDir::toNativeSeparators(dir.path())));
    QVERIFY(readFile(dir.filePath(saved[0])) == atClick);
    qInfo("%zu of %zu lines arrived while the save ran", arrivedWhileSaving, toArrive);
}

// The lists' folder has room for a few blocks only: List2 stops growing,
// the panel says why, the grid and the count go on, and a save writes
// every line List2 held. Only its own Clear lets it grow again.
void TstSaveFaults::fullStoreKeepsWhatItHolds()
{
    constexpr size_t kLines = 2000;
    QTemporaryDir dir;
    QTemporaryDir listFolder;
    const SpillSpace space(listFolder.path(), SpillLimits{.quotaBytes = 8192, .blockBytes = 1024});
    ProgramRig rig(dir.path(), space);
    rig.control<QCheckBox>("Check1")->click();
    rig.control<QCheckBox>("Check2")->click();
    rig.click("Command4");

    QVERIFY(rig.send(frameLines(0, kLines), [&] { return shownFrames(rig) == int(kLines); }));

    const size_t held = rig.list2().count();
    QVERIFY2(held > 0 && held < kLines, qPrintable(QString::number(held)));
    const QString stopped = QString("List2 stopped growing at %1 entries: the lists may keep no more than 8192 bytes in %2")
                                .arg(held)
                                .arg(QDir::toNativeSeparators(listFolder.path()));
    QVERIFY2(rig.notice().contains(stopped), qPrintable(rig.notice()));
    QCOMPARE(rig.cell(int(kLines), 2), QString::number((kLines - 1) % 0x800));
    std::vector<std::string> expected;
    for (size_t n = 0; n < held; ++n) {
        expected.push_back(frameText(n));
        QVERIFY2(rig.list2().item(n) == expected.back(), qPrintable(QString("entry %1").arg(n)));
    }

    rig.click("cmdSave");
    QTRY_VERIFY(rig.notice().startsWith("Saved "));
    const QStringList saved = QDir(dir.path()).entryList({"*.txt"}, QDir::Files);
    QCOMPARE(saved.size(), 1);
    QVERIFY(readFile(dir.filePath(saved[0])) == savedLines(expected));
    QVERIFY2(rig.notice().contains("; " + stopped), qPrintable(rig.notice()));

    // Room comes back, but not by List2's own Clear: it stays stopped and
    // says so, and a later save holds no line that came after its stop.
    rig.click("Command1");
    QVERIFY(rig.send(frameLines(kLines, 5), [&] { return shownFrames(rig) == int(kLines + 5); }));
    QVERIFY(rig.list1().count() > 0);
    QCOMPARE(rig.list2().count(), held);
    QVERIFY2(rig.notice().contains(stopped), qPrintable(rig.notice()));
    QTest::qWait(1000); // the next save gets a name of its own
    rig.click("cmdSave");
    QTRY_VERIFY(rig.notice().startsWith("Saved "));
    const QStringList savedAgain = QDir(dir.path()).entryList({"*.txt"}, QDir::Files, QDir::Name);
    QCOMPARE(savedAgain.size(), 2);
    QVERIFY(readFile(dir.filePath(savedAgain[1])) == savedLines(expected));

    rig.click("Command2");
    QVERIFY(rig.send(frameLines(kLines + 5, 5), [&] { return rig.list2().count() == 5; }));
    // The capture shares the folder and stays stopped until its own clear.
    QVERIFY2(rig.notice().startsWith(statusNoticeText()) && !rig.notice().contains("List2"), qPrintable(rig.notice()));
    QCOMPARE(rig.list2().item(4), frameText(kLines + 9));
    QTRY_COMPARE(shownFrames(rig), int(kLines + 10));
}

QTEST_MAIN(TstSaveFaults)
#include "tst_savefaults.moc"
