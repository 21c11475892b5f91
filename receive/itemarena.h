#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace orvessa {

// An append-only sequence of byte strings packed into fixed-size blocks:
// eight bytes of bookkeeping per item, and growing never moves what is stored.
class ItemArena {
public:
    static constexpr size_t kBlockSize = 64 * 1024;

    void append(std::string_view item);
    size_t count() const { return m_ends.size(); }
    // Item k in the order appended; valid until clear().
    std::string_view at(size_t k) const;
    void clear();

private:
    // The items lie one after another in a byte space cut into blocks; an
    // item that does not fit the rest of its block starts the next one, and
    // one longer than a block gets consecutive blocks in one allocation.
    std::vector<std::unique_ptr<char[]>> m_allocations;
    std::vector<char *> m_blocks;
    std::deque<uint64_t> m_ends;
    uint64_t m_end = 0;
};

// Byte strings that grow at both ends: two arenas, one for the items added
// at the top (newest first in the order) and one for those at the bottom.
class ItemDeque {
public:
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

private:
    ItemArena m_front;
    ItemArena m_back;
};

} // namespace orvessa
