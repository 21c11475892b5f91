/*
 * Fills item arenas and deques, whose blocks spill to a file in a temporary folder, and checks
 * what comes back against a plain vector kept alongside. Room is asked for before each item goes
 * in, and a refusal must leave the earlier items readable. Reads go by index and through
 * snapshots, which must keep their contents while the list grows or is cleared. The space is
 * shared state: its count of used bytes tells the tests whether blocks went out and whether
 * clearing or dropping a snapshot gave them back.
 */
#include "lists/itemarena.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace orvessa;

namespace {

// Small blocks, so that a few items already go to the file.
constexpr size_t kBlock = 256;

// A byte string of the given size whose bytes tell it from every other item.
std::string itemBytes(size_t size, size_t seed)
{
    // Seed 1 gives 131, 138, 145 and seed 2 starts at 262 & 0xFF = 6, so a neighbour of the same
    // size returned in place of the wanted item shows up in a comparison.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((seed * 131 + i * 7) & 0xFF);
    return bytes;
}

void append(ItemArena &arena, std::string_view item)
{
    // Room comes first, and a refusal ends this helper before the append. QVERIFY2 returns from
    // the helper alone, so the calling test is marked failed but runs on.
    const Status room = arena.makeRoom(item.size());
    QVERIFY2(room.ok(), room.ok() ? "" : room.error().c_str());
    arena.append(item);
}

std::vector<std::string> entriesOf(const ListSnapshot &snapshot)
{
    // The view is copied into a string of its own while the callback runs, and returning true asks
    // for the next entry. A failed read adds an entry with the reason, so it cannot pass for a
    // list that is merely short.
    std::vector<std::string> entries;
    const Status read = snapshot.forEach([&](std::string_view entry) {
        entries.emplace_back(entry);
        return true;
    });
    if (!read.ok())
        entries.push_back("<failed: " + read.error() + ">");
    return entries;
}

// A temporary folder with a spill space in it.
struct Folder {
    // The folder is declared before the space, since the space is built from its path; on
    // destruction the space goes first and the folder is removed after it.
    QTemporaryDir dir;
    SpillSpace space{dir.path(), SpillLimits{.blockBytes = kBlock}};

    // Hidden names are listed too, so a spill file under a dot name would be noticed.
    QStringList names() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
};

} // namespace

class TstItemArena : public QObject {
    Q_OBJECT
private slots:
    void keepsEveryItemExactly_data();
    void keepsEveryItemExactly();
    void bothEndsGiveOneOrder();
    void clearGivesMemoryAndDiskBack();
    void snapshotStaysWhole_data();
    void snapshotStaysWhole();
    void refusedRoomKeepsWhatIsHeld_data();
    void refusedRoomKeepsWhatIsHeld();
    void folderCleanedOutIsMadeAgain();
};

void TstItemArena::keepsEveryItemExactly_data()
{
    QTest::addColumn<std::vector<size_t>>("sizes");
    QTest::addRow("nothing but empty items") << std::vector<size_t>(200, 0);
    // The sizes count on four bytes kept beside each item: 2 * (124 + 4) = 256 fills a block to
    // the last byte.
    QTest::addRow("items that fill a block exactly") << std::vector<size_t>{kBlock / 2 - 4, kBlock / 2 - 4, 3, 0};
    // The first item takes 226 + 4 = 230 bytes and leaves 26; the next needs 23 + 4 = 27.
    QTest::addRow("an item one byte over the block's rest starts the next block")
        << std::vector<size_t>{kBlock - 30, 23, 10, 0, 1};
    // 248 + 4 leaves four bytes, just what an empty item needs.
    QTest::addRow("an empty item right at a block's end") << std::vector<size_t>{kBlock - 8, 0, 5};
    // 252 + 4 = 256 still fits one block, while 253 + 4 = 257 is one byte too long for it.
    QTest::addRow("items longer than a block, then small ones")
        << std::vector<size_t>{7, 3 * kBlock + 5, 20, 2 * kBlock, kBlock - 4, kBlock - 3, 0, 9};
    std::vector<size_t> mixed;
    // Every 97th size, starting with i = 0, may reach up to 1279 bytes and so span several blocks:
    // i = 97 gives 768143 % 1280 = 143. The others stay below 60 and include empty ones.
    for (size_t i = 0; i < 4000; ++i)
        mixed.push_back(i % 97 == 0 ? (i * 7919) % (5 * kBlock) : (i * 37) % 60);
    QTest::addRow("thousands of sizes over many blocks") << mixed;
}

void TstItemArena::keepsEveryItemExactly()
{
    QFETCH(std::vector<size_t>, sizes);
    Folder folder;
    ItemArena arena(folder.space);
    std::vector<std::string> expected;
    for (size_t i = 0; i < sizes.size(); ++i) {
        expected.push_back(itemBytes(sizes[i], i));
        append(arena, expected.back());
    }
    QCOMPARE(arena.count(), expected.size());
    // Backwards and then forwards, so that blocks are read back from the file again.
    for (size_t i = expected.size(); i-- > 0;)
        QVERIFY2(arena.at(i) == expected[i], qPrintable(QString("item %1 of %2 bytes").arg(i).arg(sizes[i])));
    for (size_t i = 0; i < expected.size(); ++i)
        QVERIFY2(arena.at(i) == expected[i], qPrintable(QString("item %1 of %2 bytes").arg(i).arg(sizes[i])));
    // One past the last index gives an empty view, not an error.
    QCOMPARE(arena.at(expected.size()), std::string_view());
    // The arena's snapshot stands as the second part, with nothing in the first, and is read in
    // the order of appending.
    QCOMPARE(entriesOf(ItemDequeSnapshot({}, arena.snapshot())), expected);
    // The file has no name, so nothing is left behind however the program ends.
    QCOMPARE(folder.names(), QStringList());
}

void TstItemArena::bothEndsGiveOneOrder()
{
    Folder folder;
    ItemDeque items(folder.space);
    std::vector<std::string> expected;
    for (size_t i = 0; i < 300; ++i) {
        const std::string item = itemBytes(i % 41, i);
        // Every third item goes to the front, where later ones come before earlier ones: the order
        // runs 297, 294 and so on down to 0, then 1, 2, 4, 5 and on to 299.
        if (i % 3 == 0) {
            QVERIFY(items.makeRoomFront(item.size()).ok());
            items.pushFront(item);
            expected.insert(expected.begin(), item);
        } else {
            QVERIFY(items.makeRoomBack(item.size()).ok());
            items.pushBack(item);
            expected.push_back(item);
        }
    }
    // Without this the test could pass with the items still in memory and the file never read.
    QVERIFY(folder.space.usedBytes() > 0);
    QCOMPARE(items.count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        QVERIFY2(items.at(i) == expected[i], qPrintable(QString("item %1").arg(i)));
    QCOMPARE(items.at(expected.size()), std::string_view());
    QCOMPARE(entriesOf(*items.snapshot()), expected);
}

void TstItemArena::clearGivesMemoryAndDiskBack()
{
    Folder folder;
    ItemDeque items(folder.space);
    for (size_t i = 0; i < 3000; ++i) {
        QVERIFY(items.makeRoomBack(40).ok());
        items.pushBack(itemBytes(40, i));
        QVERIFY(items.makeRoomFront(30).ok());
        items.pushFront(itemBytes(30, i));
    }
    // Item bytes alone come to 120000 at the back and 90000 at the front, so one end's share is
    // not enough to reach the sum.
    QVERIFY(folder.space.usedBytes() >= 3000 * 70);
    const uint64_t releases = folder.space.releases();

    items.clear();

    QCOMPARE(folder.space.usedBytes(), uint64_t(0));
    // Clearing a deque filled at both ends counts as two releases.
    QCOMPARE(folder.space.releases(), releases + 2);
    QCOMPARE(items.count(), size_t(0));
    QCOMPARE(items.at(0), std::string_view());
    // The emptied deque must take items again at both ends, one of them longer than a block.
    const std::string longItem(kBlock + 3, 'x');
    QVERIFY(items.makeRoomFront(3).ok());
    items.pushFront("new");
    QVERIFY(items.makeRoomBack(longItem.size()).ok());
    items.pushBack(longItem);
    QCOMPARE(items.count(), size_t(2));
    QCOMPARE(items.at(0), "new");
    QCOMPARE(items.at(1), longItem);
}

void TstItemArena::snapshotStaysWhole_data()
{
    QTest::addColumn<bool>("clearAfter");
    QTest::addRow("while the list goes on growing") << false;
    QTest::addRow("while the list is cleared and filled again") << true;
}

// A save reads its snapshot on its own thread while reception goes on: the
// blocks it holds must stay as they were, the one being filled included.
void TstItemArena::snapshotStaysWhole()
{
    QFETCH(bool, clearAfter);
    Folder folder;
    ItemDeque items(folder.space);
    std::vector<std::string> expected;
    for (size_t i = 0; i < 500; ++i) {
        expected.push_back(itemBytes(i % 23, i));
        QVERIFY(items.makeRoomBack(expected.back().size()).ok());
        items.pushBack(expected.back());
    }
    std::unique_ptr<ListSnapshot> snapshot = items.snapshot();
    const uint64_t heldBefore = folder.space.usedBytes();

    if (clearAfter)
        items.clear();
    // The new items are runs of capital letters, so a block overwritten under the snapshot would
    // change what it reads.
    for (size_t i = 0; i < 500; ++i) {
        const std::string other(i % 29, char('A' + i % 26));
        QVERIFY(items.makeRoomBack(other.size()).ok());
        items.pushBack(other);
    }

    QCOMPARE(snapshot->count(), uint64_t(expected.size()));
    QCOMPARE(entriesOf(*snapshot), expected);
    // This holds in both rows: uncleared, the list has grown; cleared, the snapshot still keeps
    // the old blocks while new ones are added.
    QVERIFY(folder.space.usedBytes() > heldBefore);
    const uint64_t heldWithSnapshot = folder.space.usedBytes();
    // Dropping the snapshot frees the old blocks if the list let go of them in clear(). Otherwise
    // the list still uses them, and the figure must not move.
    snapshot.reset();
    if (clearAfter)
        QVERIFY2(folder.space.usedBytes() < heldWithSnapshot, "a cleared list's file goes with the last snapshot");
    else
        QCOMPARE(folder.space.usedBytes(), heldWithSnapshot);
}

void TstItemArena::refusedRoomKeepsWhatIsHeld_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("why"); // the start of the reason
    QTest::addColumn<int>("mostUsed");
    QTest::addRow("the space's quota") << "quota" << "the lists may keep no more than 2048 bytes in " << 2048;
    // 3072 bytes free: the lists fill no more than they leave free.
    QTest::addRow("a disk that must keep room for a save") << "free" << "the disk of " << 3072 - int(kBlock);
    // The reason is left empty here because it contains the folder's path, which is known only
    // once the test has made the folder.
    QTest::addRow("a file size the system refuses (as a full disk does)") << "system" << "" << 2048;
}

void TstItemArena::refusedRoomKeepsWhatIsHeld()
{
    QFETCH(QString, limit);
    QFETCH(QString, why);
    QFETCH(int, mostUsed);
    QTemporaryDir dir;
    SpillLimits limits{.blockBytes = kBlock};
    if (limit == "quota")
        limits.quotaBytes = 2048;
    if (limit == "free")
        limits.freeBytes = [](const QString &) { return std::optional<uint64_t>(3072); };
    const SpillSpace space(dir.path(), limits);
    ItemArena arena(space);

    rlimit original{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &original), 0);
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (limit == "system") {
        // Lowering the soft limit alone leaves the hard one in place, so the old value can be set
        // again below.
        rlimit small = original;
        small.rlim_cur = 2048;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        why = QDir::toNativeSeparators(dir.path()) + ": " + qt_error_string(EFBIG);
    }
    std::vector<std::string> held;
    Status room;
    // The loop ends at the first refusal; the cap of 1000 keeps it finite should none come, and
    // the check on room then fails.
    for (size_t i = 0; i < 1000 && room.ok(); ++i) {
        const std::string item = itemBytes(30, i);
        room = arena.makeRoom(item.size());
        if (room.ok()) {
            arena.append(item);
            held.push_back(item);
        }
    }
    // The limit holds for the whole process, so it and the handler are put back before the checks
    // below, which return early on failure.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!room.ok());
    QVERIFY2(QString::fromStdString(room.error()).startsWith(why), room.error().c_str());
    QVERIFY2(space.usedBytes() <= uint64_t(mostUsed), qPrintable(QString::number(space.usedBytes())));
    // 30 bytes and four beside them make 34, so a block takes 256 / 34 = 7 items; 2048 bytes are 8
    // blocks, and at least 8 * 7 = 56 items must be held.
    QVERIFY(held.size() >= 2048 / kBlock * (kBlock / 34));
    QCOMPARE(arena.count(), held.size());
    for (size_t i = 0; i < held.size(); ++i)
        QVERIFY2(arena.at(i) == held[i], qPrintable(QString("item %1").arg(i)));
    QCOMPARE(entriesOf(ItemDequeSnapshot({}, arena.snapshot())), held);
}

// The user's cache folder may be emptied while the program runs.
void TstItemArena::folderCleanedOutIsMadeAgain()
{
    QTemporaryDir dir;
    // Neither cache nor the folder inside it exists yet, so both levels have to be made before
    // blocks can go to a file there.
    const QString folder = dir.filePath("cache/Orvessa");
    const SpillSpace space(folder, SpillLimits{.blockBytes = kBlock});
    ItemArena arena(space);
    for (size_t i = 0; i < 100; ++i)
        append(arena, itemBytes(30, i));
    QVERIFY(space.usedBytes() > 0);
    QVERIFY(QDir(folder).exists());
    for (size_t i = 0; i < 100; ++i)
        QCOMPARE(arena.at(i), itemBytes(30, i));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output follows because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstItemArena)
#include "tst_itemarena.moc"
