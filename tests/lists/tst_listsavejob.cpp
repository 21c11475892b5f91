/*
 * Starts saves of list snapshots on a job that writes on its own thread, and checks the progress,
 * the outcome and the bytes in the file. A snapshot that stops half way at a gate holds the save
 * in a known state, so a test can look at a running job without racing it. Progress and outcome
 * arrive as signals, which the tests wait for by running the event loop. The last test compares
 * the notices made from such progress with their exact wording.
 */
#include "lists/listnotices.h"
#include "lists/listsavejob.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using namespace orvessa;

namespace {

// A fixed time lets the job and the test get the same file path from filePath().
const QDateTime kSaveTime(QDate(2024, 1, 31), QTime(14, 5, 9));

// Entries of 1000 bytes; with a gate, reading them waits half way until
// the gate is opened.
class GatedSnapshot final : public ListSnapshot {
public:
    // The gate belongs to the test and the snapshot keeps a bare pointer to it, so it must outlive
    // the save that reads the snapshot.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;

        void openNow()
        {
            // The flag changes under the mutex, so a reader that has just found it false is
            // already waiting when the notice comes.
            std::lock_guard lock(mutex);
            open = true;
            opened.notify_all();
        }
    };

    GatedSnapshot(size_t count, Gate *gate) : m_count(count), m_gate(gate) {}
    // The number is padded with x to 1000 bytes: entry 12 is "12" and 998 x. The leading number
    // makes a lost or swapped entry visible.
    static std::string entry(size_t n) { return std::to_string(n) + std::string(1000 - std::to_string(n).size(), 'x'); }

    uint64_t count() const override { return m_count; }
    Status forEach(const Take &take) const override
    {
        for (size_t n = 0; n < m_count; ++n) {
            // With 4000 entries, 0 to 1999 are handed over before the wait. The wait tests the
            // flag, so a gate opened earlier lets the reader straight through.
            if (m_gate && n == m_count / 2) {
                std::unique_lock lock(m_gate->mutex);
                m_gate->opened.wait(lock, [this] { return m_gate->open; });
            }
            // A refusal by the receiver ends the reading early and still counts as success.
            if (!take(entry(n)))
                break;
        }
        return {};
    }

private:
    size_t m_count;
    Gate *m_gate;
};

QByteArray expectedFile(size_t count)
{
    QByteArray bytes;
    // An entry takes 1000 bytes, two quotes and a line end of CR and LF, 1004 in all, so 4000
    // entries make 4016000 bytes.
    for (size_t n = 0; n < count; ++n)
        bytes += '"' + QByteArray::fromStdString(GatedSnapshot::entry(n)) + "\"\r\n";
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened from looking like an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

struct Finish {
    // A count rather than a flag, so the finish of a second save can be told from the first.
    int times = 0;
    SaveProgress progress;
    Result<Done, ListSaveError> saved;
};

} // namespace

class TstListSaveJob : public QObject {
    Q_OBJECT
private slots:
    void savesOffTheCallingThread();
    void failureComesBackAsValue();
    void destroyingLetsTheSaveFinish();
    void notices_data();
    void notices();
};

// The save waits half way on its thread while this thread's event loop
// runs on: it hears the progress, and a second start is refused.
void TstListSaveJob::savesOffTheCallingThread()
{
    constexpr size_t kEntries = 4000;
    QTemporaryDir dir;
    GatedSnapshot::Gate gate;
    ListSaveJob job(std::chrono::milliseconds(1));
    std::vector<SaveProgress> progress;
    Finish finish;
    // With the test object as context, the lambdas run on its thread from the event loop, so the
    // variables they fill need no lock.
    connect(&job, &ListSaveJob::progressed, this, [&](const SaveProgress &now) { progress.push_back(now); });
    connect(&job, &ListSaveJob::finished, this, [&](const SaveProgress &done, const ListSaveOutcome &saved) {
        ++finish.times;
        finish.progress = done;
        finish.saved = saved;
    });
    const ListSaver saver(dir.path());

    QVERIFY(job.start(saver, std::make_unique<GatedSnapshot>(kEntries, &gate), kSaveTime));
    QVERIFY(job.isRunning());
    // The check for an empty list comes first, since back() needs an element.
    QTRY_VERIFY(!progress.empty() && progress.back().written > 0);
    QVERIFY(!job.start(saver, std::make_unique<GatedSnapshot>(1, nullptr), kSaveTime));
    const SaveProgress halfWay = job.progress();
    QCOMPARE(halfWay.path, saver.filePath(kSaveTime));
    QCOMPARE(halfWay.total, uint64_t(kEntries));
    // The gate stops the reader before entry 2000, so no more than 2000 can have been written.
    QVERIFY(halfWay.written <= kEntries / 2);
    QCOMPARE(finish.times, 0);
    // Nothing may stand at the final path while the save is still under way.
    QVERIFY(!QFile::exists(saver.filePath(kSaveTime)));

    gate.openNow();
    QTRY_COMPARE(finish.times, 1);
    QVERIFY(!job.isRunning());
    QVERIFY(finish.saved.ok());
    QCOMPARE(finish.progress.written, uint64_t(kEntries));
    QVERIFY(readAll(saver.filePath(kSaveTime)) == expectedFile(kEntries));
    // A finished job can be started again. The time and so the path are the same, and the 3012
    // bytes of three entries must replace the longer file with nothing left over from it.
    QVERIFY(job.start(saver, std::make_unique<GatedSnapshot>(3, nullptr), kSaveTime));
    QTRY_COMPARE(finish.times, 2);
    QCOMPARE(readAll(saver.filePath(kSaveTime)), expectedFile(3));
}

void TstListSaveJob::failureComesBackAsValue()
{
    QTemporaryDir dir;
    ListSaveJob job;
    Finish finish;
    connect(&job, &ListSaveJob::finished, this, [&](const SaveProgress &done, const ListSaveOutcome &saved) {
        ++finish.times;
        finish.progress = done;
        finish.saved = saved;
    });
    const ListSaver saver(dir.filePath("missing"));
    // start() still returns true: the missing folder is reported through finished, not by the
    // call.
    QVERIFY(job.start(saver, std::make_unique<GatedSnapshot>(10, nullptr), kSaveTime));
    QTRY_COMPARE(finish.times, 1);
    QVERIFY(!finish.saved.ok());
    QCOMPARE(finish.saved.error().path, saver.filePath(kSaveTime));
    QVERIFY(!finish.saved.error().reason.isEmpty());
}

// Exit while a save runs: the file the user asked for is still written whole.
void TstListSaveJob::destroyingLetsTheSaveFinish()
{
    constexpr size_t kEntries = 20000;
    QTemporaryDir dir;
    const ListSaver saver(dir.path());
    int finished = 0;
    {
        // Leaving this scope destroys the job right after its start. The destructor has to wait
        // for the save, as the file is read below with no other wait.
        ListSaveJob job;
        connect(&job, &ListSaveJob::finished, this, [&] { ++finished; });
        QVERIFY(job.start(saver, std::make_unique<GatedSnapshot>(kEntries, nullptr), kSaveTime));
    }
    // A signal still queued would be delivered here; with the job gone, none may reach the lambda.
    QCoreApplication::processEvents();
    QCOMPARE(finished, 0);
    QVERIFY(readAll(saver.filePath(kSaveTime)) == expectedFile(kEntries));
}

void TstListSaveJob::notices_data()
{
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("text");
    // The values are the path, the entries written and the total: 1250000 / 5000000 = 25 %.
    const SaveProgress progress{"/data/logs/20240131_140509.txt", 1250000, 5000000};
    QTest::addRow("saving") << savingNotice(progress)
                            << "Saving List2 to 20240131_140509.txt: 25 % (1250000 of 5000000 lines)";
    // A total of zero counts as complete, 100 %, and must not be divided by.
    QTest::addRow("saving an empty list") << savingNotice({"/x/a.txt", 0, 0}) << "Saving List2 to a.txt: 100 % (0 of 0 lines)";
    QTest::addRow("still saving") << stillSavingNotice(progress)
                                  << "List2 is still being saved to 20240131_140509.txt: 25 % (1250000 of 5000000 lines);"
                                     " save again when it is done";
    // The number comes from the total, 5000000, though written stands at 1250000 here.
    QTest::addRow("saved") << savedNotice(progress) << "Saved 5000000 lines to 20240131_140509.txt in /data/logs";
    QTest::addRow("saved one line") << savedNotice({"/x/a.txt", 1, 1}) << "Saved 1 line to a.txt in /x";
    QTest::addRow("stopped") << stoppedGrowingNotice("List1", 12, "/cache: No space left on device")
                             << "List1 stopped growing at 12 entries: /cache: No space left on device";
}

void TstListSaveJob::notices()
{
    QFETCH(QString, notice);
    QFETCH(QString, text);
    QCOMPARE(notice, text);
}

// The QCoreApplication set up here is needed for the event loop that delivers the job's signals.
QTEST_GUILESS_MAIN(TstListSaveJob)
#include "tst_listsavejob.moc"
