#include "lists/linelistmodel.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace orvessa;

// A save reads a snapshot on a thread of its own while the window thread
// goes on appending to the same list, clearing it and filling it again.
// Built with ThreadSanitizer this shows whether the two ever touch the
// same bytes; in any build it shows that the snapshot stays what it was.

namespace {

// Small blocks, so that a few hundred items go through many of them and
// the arena's cache of read-back blocks goes round several times.
constexpr size_t kBlock = 256;

std::string itemText(size_t n)
{
    return "t" + std::to_string(n) + std::string(n % 23, char('a' + n % 26)) + "\r";
}

enum class Then { Append, Clear, ReadBack };

} // namespace

class TstListStoreThreads : public QObject {
    Q_OBJECT
private slots:
    void snapshotReadWhileTheListGoesOn_data();
    void snapshotReadWhileTheListGoesOn();
};

void TstListStoreThreads::snapshotReadWhileTheListGoesOn_data()
{
    QTest::addColumn<size_t>("before");
    QTest::addColumn<bool>("top");
    QTest::addColumn<Then>("then");
    QTest::addRow("bottom items appended into the block the snapshot shares") << size_t(5) << false << Then::Append;
    QTest::addRow("top items appended past many blocks") << size_t(700) << true << Then::Append;
    QTest::addRow("list cleared and filled again") << size_t(600) << false << Then::Clear;
    QTest::addRow("window reads old blocks back, so the cache reuses buffers")
        << size_t(900) << false << Then::ReadBack;
}

void TstListStoreThreads::snapshotReadWhileTheListGoesOn()
{
    QFETCH(size_t, before);
    QFETCH(bool, top);
    QFETCH(Then, then);
    QTemporaryDir dir;
    ScreenTicker ticker;
    LineListModel list{SpillSpace(dir.path(), SpillLimits{.blockBytes = kBlock}), ticker};
    const auto add = [&](size_t n) {
        top ? list.addTop(itemText(n)) : list.addBottom(itemText(n));
    };
    std::vector<std::string> expected;
    for (size_t n = 0; n < before; ++n) {
        add(n);
        top ? void(expected.insert(expected.begin(), itemText(n))) : expected.push_back(itemText(n));
    }
    const std::unique_ptr<ListSnapshot> snapshot = list.snapshot();

    std::atomic<bool> windowDone{false};
    std::vector<std::string> read;
    bool whole = true;
    int passes = 0;
    std::thread save([&] {
        // Read again and again until the window thread is done, so the reads
        // overlap whatever it does.
        do {
            read.clear();
            whole = whole && snapshot->forEach([&](std::string_view entry) {
                read.emplace_back(entry);
                return true;
            }).ok();
            ++passes;
        } while (!windowDone.load() && whole && read == expected);
    });
    for (size_t round = 0; round < 4; ++round) {
        if (then == Then::Clear)
            list.clear();
        for (size_t n = 0; n < 500; ++n) {
            add(before + round * 500 + n);
            if (then == Then::ReadBack)
                QVERIFY(!list.item((n * 7919) % list.count()).empty());
        }
    }
    windowDone = true;
    save.join();

    QVERIFY(whole);
    QVERIFY(passes >= 1);
    QCOMPARE(snapshot->count(), uint64_t(expected.size()));
    QCOMPARE(read, expected);
}

QTEST_GUILESS_MAIN(TstListStoreThreads)
#include "tst_liststorethreads.moc"
