/*
 * Saves lists of entries held in memory to a temporary folder through ListSaver, then reads the
 * folder back to check the file's name, its exact bytes and what is left after a failure.
 * VectorSnapshot stands in for the real list and can be told to fail part way through reading. The
 * tests save under one fixed time, so the file name is known beforehand and an earlier save can be
 * put in place under it. Tests that change file modes or process limits undo the change before
 * their first check on the result.
 */
#include "lists/listsaver.h"
#include "lists/listsnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace orvessa;

namespace {

// Entries in a vector; with `failAfter`, reading them fails after that many.
class VectorSnapshot final : public ListSnapshot {
public:
    // Entries are copied with their explicit size, so a NUL byte inside one does not cut it short.
    explicit VectorSnapshot(const QList<QByteArray> &items, std::optional<size_t> failAfter = std::nullopt)
        : m_failAfter(failAfter)
    {
        for (const QByteArray &item : items)
            m_items.emplace_back(item.constData(), size_t(item.size()));
    }
    uint64_t count() const override { return m_items.size(); }
    // Hands over entries in order until `take` returns false, which still counts as success. The
    // failure comes before the entry at index `failAfter`: with 90000, entries 0 to 89999 are
    // delivered first. A `failAfter` equal to the number of entries has no effect, because the
    // loop ends before reaching it.
    Status forEach(const Take &take) const override
    {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_failAfter && i == *m_failAfter)
                return Failure{"Input/output error"};
            if (!take(m_items[i]))
                break;
        }
        return {};
    }

private:
    // Own copies, since the tests build the snapshot from temporary lists.
    std::vector<std::string> m_items;
    std::optional<size_t> m_failAfter;
};

const QDateTime kSaveTime(QDate(2024, 1, 31), QTime(14, 5, 9));

// A file that cannot be opened gives a marker text rather than empty bytes; otherwise a missing
// file would pass for the empty one expected from an empty list.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Hidden files are listed too, so a leftover working file with a leading dot would show up.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TstListSaver : public QObject {
    Q_OBJECT
private slots:
    void fileName_data();
    void fileName();
    void filePathJoinsFolderAndName();
    void content_data();
    void content();
    void existingFileReplaced();
    void folderNotWritable_data();
    void folderNotWritable();
    void writeFailureKeepsExistingFile();
    void readFailureKeepsExistingFile();
    void countsLinesWritten();
};

void TstListSaver::fileName_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("name");
    QTest::addRow("afternoon") << kSaveTime << "20240131_140509.txt";
    QTest::addRow("single digits padded") << QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7)) << "20240304_050607.txt";
    QTest::addRow("midnight is hour 00") << QDateTime(QDate(2023, 12, 31), QTime(0, 0, 0)) << "20231231_000000.txt";
    QTest::addRow("last second of the year")
        << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)) << "20231231_235959.txt";
    // 14:05:09.999 has to stay at second 09; rounding would give 140510.
    QTest::addRow("milliseconds cut, not rounded")
        << QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9, 999)) << "20240131_140509.txt";
}

void TstListSaver::fileName()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, name);
    QCOMPARE(ListSaver::fileName(when), name);
}

void TstListSaver::filePathJoinsFolderAndName()
{
    QCOMPARE(ListSaver("/opt/orvessa").filePath(kSaveTime), "/opt/orvessa/20240131_140509.txt");
    // The root folder already ends in a slash, and the joined path must not get a second one.
    QCOMPARE(ListSaver("/").filePath(kSaveTime), "/20240131_140509.txt");
}

// Each entry becomes an opening quote, its bytes as they are, a closing quote and CR LF. Nothing
// is escaped, so a quote or line feed inside an entry lands in the file unchanged.
void TstListSaver::content_data()
{
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("empty list gives 0 bytes") << QList<QByteArray>{} << QByteArray();
    QTest::addRow("entries in list order")
        << QList<QByteArray>{"t1230", "t4561AA", "x"} << QByteArray("\"t1230\"\r\n\"t4561AA\"\r\n\"x\"\r\n");
    QTest::addRow("empty entry is two quotes") << QList<QByteArray>{""} << QByteArray("\"\"\r\n");
    QTest::addRow("quote inside written once") << QList<QByteArray>{"a\"b"} << QByteArray("\"a\"b\"\r\n");
    QTest::addRow("line feed right after the opening quote")
        << QList<QByteArray>{"\nt1230"} << QByteArray("\"\nt1230\"\r\n");
    QTest::addRow("bytes above 127 unchanged")
        << QList<QByteArray>{"\x80\xe9\xff"} << QByteArray("\"\x80\xe9\xff\"\r\n");
    // Both lengths are given because a plain literal would end at the NUL: 3 bytes of entry plus 2
    // quotes and CR LF make 7.
    QTest::addRow("NUL byte kept") << QList<QByteArray>{QByteArray("a\0b", 3)} << QByteArray("\"a\0b\"\r\n", 7);
}

void TstListSaver::content()
{
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const ListSaver saver(dir.path());

    const Result<Done, ListSaveError> saved = saver.save(VectorSnapshot(entries), kSaveTime);

    // The error is asked for only when the save failed, since a successful result has none to
    // give.
    QVERIFY2(saved.ok(), saved.ok() ? "" : qPrintable(saved.error().message()));
    // Exactly one file may be there, so a working file left behind fails the test as well.
    QCOMPARE(filesIn(dir.path()), QStringList{"20240131_140509.txt"});
    QCOMPARE(readAll(saver.filePath(kSaveTime)), bytes);
}

void TstListSaver::existingFileReplaced()
{
    QTemporaryDir dir;
    const ListSaver saver(dir.path());
    // The earlier content is longer than the 7 bytes that replace it, so overwriting in place
    // without truncating would leave a visible tail.
    writeFile(saver.filePath(kSaveTime), "\"an earlier, longer save\"\r\n\"second line\"\r\n");

    QVERIFY(saver.save(VectorSnapshot({"new"}), kSaveTime).ok());

    QCOMPARE(readAll(saver.filePath(kSaveTime)), QByteArray("\"new\"\r\n"));
    QCOMPARE(filesIn(dir.path()).size(), 1);
}

void TstListSaver::folderNotWritable_data()
{
    QTest::addColumn<QString>("folder"); // <tmp> stands for a fresh temporary folder
    QTest::addRow("folder is a regular file") << "<tmp>/file";
    QTest::addRow("folder does not exist") << "<tmp>/missing/sub";
    // Holds even for root, which file modes do not stop.
    QTest::addRow("folder of the process table") << "/proc";
    if (geteuid() != 0)
        QTest::addRow("read-only folder") << "<tmp>/readonly";
}

void TstListSaver::folderNotWritable()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    // Each row gets both the plain file and the read-only folder, though it uses at most one of
    // them; "/proc" holds no <tmp> and passes through the replacement unchanged.
    writeFile(dir.filePath("file"), "x");
    QVERIFY(QDir(dir.path()).mkdir("readonly"));
    QVERIFY(QFile::setPermissions(dir.filePath("readonly"), QFile::ReadOwner | QFile::ExeOwner));
    folder.replace("<tmp>", dir.path());
    const ListSaver saver(folder);

    const Result<Done, ListSaveError> saved = saver.save(VectorSnapshot({"t1230"}), kSaveTime);

    // Write permission comes back before the checks, because a failing QVERIFY leaves the function
    // at once.
    QFile::setPermissions(dir.filePath("readonly"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved.ok());
    const ListSaveError &error = saved.error();
    // The error has to name the final file the user expects, not some working file.
    QCOMPARE(error.path, saver.filePath(kSaveTime));
    QVERIFY(!error.reason.isEmpty());
    QVERIFY(error.message().contains(error.path));
    QVERIFY(error.message().contains(error.reason));
    QVERIFY(!QFile::exists(saver.filePath(kSaveTime)));
}

// A file size limit makes the write fail part way, as a full disk does.
void TstListSaver::writeFailureKeepsExistingFile()
{
    QTemporaryDir dir;
    const ListSaver saver(dir.path());
    const QByteArray earlier = "\"earlier save\"\r\n";
    writeFile(saver.filePath(kSaveTime), earlier);
    // Each line takes 64 + 2 quotes + CR LF = 68 bytes, so 2000 of them make 136000 bytes, far
    // over the limit of 4096 set below.
    const QList<QByteArray> entries(2000, QByteArray(64, 't'));

    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit original = limit;
    // Only the soft limit is lowered; an unprivileged process could not raise the hard one again.
    limit.rlim_cur = 4096;
    // By default SIGXFSZ ends the process. With the signal ignored, the write that crosses the
    // limit returns EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const Result<Done, ListSaveError> saved = saver.save(VectorSnapshot(entries), kSaveTime);
    // The limit holds for the whole process, test output included, so it is lifted before any
    // check can report. The signal handler comes back after it, so the default action cannot
    // strike while the limit is still low.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!saved.ok());
    QCOMPARE(saved.error().reason, qt_error_string(EFBIG));
    QCOMPARE(readAll(saver.filePath(kSaveTime)), earlier);
    QCOMPARE(filesIn(dir.path()), QStringList{"20240131_140509.txt"});
}

// The list's blocks cannot be read back from their file: nothing half
// written is left, and the reason is the reading's.
void TstListSaver::readFailureKeepsExistingFile()
{
    QTemporaryDir dir;
    const ListSaver saver(dir.path());
    const QByteArray earlier = "\"earlier save\"\r\n";
    writeFile(saver.filePath(kSaveTime), earlier);

    // The 90000 entries before the failure amount to 720000 bytes at 8 per line, so a saver that
    // writes as it reads has much to discard by then.
    const Result<Done, ListSaveError> saved =
        saver.save(VectorSnapshot(QList<QByteArray>(100000, "t123"), 90000), kSaveTime);

    QVERIFY(!saved.ok());
    QCOMPARE(saved.error().reason, "Input/output error");
    QCOMPARE(readAll(saver.filePath(kSaveTime)), earlier);
    QCOMPARE(filesIn(dir.path()), QStringList{"20240131_140509.txt"});
}

// The counter, which the other tests leave out, counts entries rather than bytes. At 30 + 4 = 34
// bytes a line, the file size confirms that the 100000 counted lines are really on disk.
void TstListSaver::countsLinesWritten()
{
    QTemporaryDir dir;
    const ListSaver saver(dir.path());
    std::atomic<uint64_t> written{0};
    QVERIFY(saver.save(VectorSnapshot(QList<QByteArray>(100000, QByteArray(30, 't'))), kSaveTime, &written).ok());
    QCOMPARE(written.load(), uint64_t(100000));
    QCOMPARE(QFileInfo(saver.filePath(kSaveTime)).size(), qint64(100000 * 34));
}

QTEST_GUILESS_MAIN(TstListSaver)
#include "tst_listsaver.moc"
