#pragma once

#include "lists/listsnapshot.h"
#include "lists/spillspace.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace orvessa {

// Where one block of an arena lies in its file, and which items it holds.
struct ArenaBlock {
    uint64_t firstItem = 0;
    uint64_t offset = 0;
    uint32_t bytes = 0;
    uint32_t items = 0;
};

// An arena's items as they stood at one moment; stays whole while the arena
// goes on or is cleared, since it shares the blocks instead of copying them.
struct ArenaSnapshot {
    std::shared_ptr<const SpillFile> file;
    std::vector<ArenaBlock> written;
    std::shared_ptr<const PageBuffer> tail;
    ArenaBlock tailBlock;

    uint64_t count() const { return tailBlock.firstItem + tailBlock.items; }
    // Hands the items to `take` in the order appended, or the reverse.
    Status forEach(bool reverse, const ListSnapshot::Take &take) const;
    // Hands the items from item `first` on to `take` in the order appended;
    // only the blocks from the one holding it are read.
    Status forEachFrom(uint64_t first, const ListSnapshot::Take &take) const;
};

// An append-only sequence of byte strings, packed into blocks that go to a
// file of a spill space as soon as they are full: only the block being
// filled and the few blocks read back last stay in memory, so the process
// stays small however much the arena holds. A block keeps its items one
// after another from its start and their end offsets from its end back.
class ItemArena {
public:
    explicit ItemArena(SpillSpace space);

    // Makes sure that an item of `size` bytes can be appended, which may
    // write the full block out.
    Status makeRoom(size_t size);
    // Appends an item that makeRoom() made room for.
    void append(std::string_view item);
    size_t count() const { return size_t(m_tailBlock.firstItem + m_tailBlock.items); }
    // Item k in the order appended, valid until the next call on the arena.
    std::string_view at(size_t k) const;
    // Gives the memory and the file back, unless a snapshot still holds them.
    void clear();
    // The arena is the window thread's; a snapshot may be read on any
    // thread. It shares the block being filled, which the window thread goes
    // on appending to: that is safe because an append writes only past what
    // the snapshot reads (item bytes after its last item, end offsets below
    // its last one) and never moves the buffer. A block buffer is taken
    // again for new items only while nothing but the arena holds it, and
    // the shared file is only appended to.
    ArenaSnapshot snapshot() const;

private:
    static constexpr size_t kCachedBlocks = 4;

    struct CachedBlock {
        size_t block = SIZE_MAX;
        std::shared_ptr<const PageBuffer> buffer;
        uint64_t lastUse = 0;
    };

    Status writeTail();
    const char *readBlock(size_t block) const;

    SpillSpace m_space;
    std::shared_ptr<SpillFile> m_file;
    std::vector<ArenaBlock> m_written;
    std::shared_ptr<PageBuffer> m_tail;
    std::shared_ptr<PageBuffer> m_spare; // a cached block's buffer nothing else holds
    ArenaBlock m_tailBlock;
    uint32_t m_tailUsed = 0;
    mutable std::array<CachedBlock, kCachedBlocks> m_cache;
    mutable uint64_t m_uses = 0;
};

// The entries of a list as they stood when taken: the items added at the
// top, newest first, then those added at the bottom.
class ItemDequeSnapshot final : public ListSnapshot {
public:
    ItemDequeSnapshot(ArenaSnapshot front, ArenaSnapshot back) : m_front(std::move(front)), m_back(std::move(back)) {}
    uint64_t count() const override { return m_front.count() + m_back.count(); }
    Status forEach(const Take &take) const override;

private:
    ArenaSnapshot m_front;
    ArenaSnapshot m_back;
};

// Byte strings that grow at both ends: two arenas in one spill space, one
// for the items added at the top (newest first in the order) and one for
// those at the bottom.
class ItemDeque {
public:
    explicit ItemDeque(const SpillSpace &space) : m_front(space), m_back(space) {}

    Status makeRoomFront(size_t size) { return m_front.makeRoom(size); }
    Status makeRoomBack(size_t size) { return m_back.makeRoom(size); }
    void pushFront(std::string_view item) { m_front.append(item); }
    void pushBack(std::string_view item) { m_back.append(item); }
    size_t count() const { return m_front.count() + m_back.count(); }
    std::string_view at(size_t index) const
    {
        const size_t front = m_front.count();
        return index < front ? m_front.at(front - 1 - index) : m_back.at(index - front);
    }
    void clear()
    {
        m_front.clear();
        m_back.clear();
    }
    std::unique_ptr<ListSnapshot> snapshot() const
    {
        return std::make_unique<ItemDequeSnapshot>(m_front.snapshot(), m_back.snapshot());
    }

private:
    ItemArena m_front;
    ItemArena m_back;
};

} // namespace orvessa
