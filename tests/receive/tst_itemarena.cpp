/*
 * Fills ItemArena and ItemDeque with byte strings and reads them back by index. The sizes are
 * chosen around kBlockSize, where an item may end a block, miss its rest or outgrow it. Asking for
 * the index just past the end must give an empty view.
 */
#include "receive/itemarena.h"

#include <QTest>

#include <string>
#include <vector>

using namespace orvessa;

namespace {

constexpr size_t kBlock = ItemArena::kBlockSize;

// A byte string of the given size whose bytes tell it from every other item.
std::string itemBytes(size_t size, size_t seed)
{
    // Item 1 begins with 131, 138, 145. As 131 is odd, 256 successive seeds give 256 different
    // first bytes, so an item mixed up with a near neighbour is noticed unless both are empty.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((seed * 131 + i * 7) & 0xFF);
    return bytes;
}

} // namespace

class TstItemArena : public QObject {
    Q_OBJECT
private slots:
    void keepsEveryItemExactly_data();
    void keepsEveryItemExactly();
    void bothEndsGiveOneOrder();
    void clearEmptiesAndCanBeFilledAgain();
};

void TstItemArena::keepsEveryItemExactly_data()
{
    QTest::addColumn<std::vector<size_t>>("sizes");
    QTest::addRow("nothing but empty items") << std::vector<size_t>{0, 0, 0};
    QTest::addRow("items that fill a block exactly") << std::vector<size_t>{kBlock / 2, kBlock / 2, 3, 0};
    QTest::addRow("an item one byte over the block's rest starts the next block")
        << std::vector<size_t>{kBlock - 10, 11, 10, 0, 1};
    QTest::addRow("an empty item right at a block's end") << std::vector<size_t>{kBlock, 0, 5};
    QTest::addRow("items longer than a block, then small ones in their last block")
        << std::vector<size_t>{7, 3 * kBlock + 5, 20, 2 * kBlock, kBlock + 1, 0, 9};
    // Sizes mostly run up in steps of 37 and wrap at 4200: item 113 has 4181 bytes, item 114 has
    // 18. Each 97th may reach almost two blocks.
    std::vector<size_t> mixed;
    for (size_t i = 0; i < 4000; ++i)
        mixed.push_back(i % 97 == 0 ? (i * 7919) % (2 * kBlock) : (i * 37) % 4200);
    QTest::addRow("thousands of sizes over many blocks") << mixed;
}

void TstItemArena::keepsEveryItemExactly()
{
    QFETCH(std::vector<size_t>, sizes);
    ItemArena arena;
    std::vector<std::string> expected;
    for (size_t i = 0; i < sizes.size(); ++i) {
        expected.push_back(itemBytes(sizes[i], i));
        arena.append(expected.back());
    }
    // Reading starts after the last append, so later items and new blocks must have left the
    // earlier ones intact. The count matters because at() gives an empty view both for an empty
    // item and past the end.
    QCOMPARE(arena.count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        QVERIFY2(arena.at(i) == expected[i], qPrintable(QString("item %1 of %2 bytes").arg(i).arg(sizes[i])));
    QCOMPARE(arena.at(expected.size()), std::string_view());
}

void TstItemArena::bothEndsGiveOneOrder()
{
    ItemDeque items;
    // The length is given because the first byte is 0, at which a plain C string would end.
    const std::string zeroAndFf("\x00\xff\x00", 3);
    items.pushBack("b");
    items.pushFront("a");
    items.pushBack(zeroAndFf);
    items.pushFront("");
    items.pushFront("\xff");
    const std::vector<std::string_view> expected{"\xff", "", "a", "b", zeroAndFf};
    QCOMPARE(items.count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(items.at(i), expected[i]);
    QCOMPARE(items.at(expected.size()), std::string_view());
}

void TstItemArena::clearEmptiesAndCanBeFilledAgain()
{
    ItemDeque items;
    for (int i = 0; i < 3000; ++i) {
        items.pushBack(itemBytes(40, size_t(i)));
        items.pushFront(itemBytes(30, size_t(i)));
    }
    items.clear();
    QCOMPARE(items.count(), size_t(0));
    QCOMPARE(items.at(0), std::string_view());
    items.pushFront("new");
    // Longer than a block, so the cleared deque is tried with such an item as well as a short one.
    items.pushBack(std::string(kBlock + 3, 'x'));
    QCOMPARE(items.count(), size_t(2));
    QCOMPARE(items.at(0), "new");
    QCOMPARE(items.at(1), std::string(kBlock + 3, 'x'));
}

QTEST_GUILESS_MAIN(TstItemArena)
#include "tst_itemarena.moc"
