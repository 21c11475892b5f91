#include "lists/itemarena.h"

#include <algorithm>
#include <cstring>

namespace orvessa {

namespace {

constexpr uint32_t kEndBytes = sizeof(uint32_t);

// The end offset of item j, the j-th number from the block's end back.
uint32_t itemEnd(const char *block, uint32_t blockBytes, uint32_t j)
{
    uint32_t end = 0;
    std::memcpy(&end, block + blockBytes - kEndBytes * (j + 1), kEndBytes);
    return end;
}

std::string_view itemIn(const char *block, uint32_t blockBytes, uint32_t j)
{
    const uint32_t start = j == 0 ? 0 : itemEnd(block, blockBytes, j - 1);
    return {block + start, size_t(itemEnd(block, blockBytes, j) - start)};
}

} // namespace

Status ArenaSnapshot::forEach(bool reverse, const ListSnapshot::Take &take) const
{
    std::unique_ptr<PageBuffer> buffer;
    Status read;
    // Each returns false when the reading is over, by `take` or by a failure.
    const auto visit = [&](const char *data, const ArenaBlock &block) {
        for (uint32_t n = 0; n < block.items; ++n)
            if (!take(itemIn(data, block.bytes, reverse ? block.items - 1 - n : n)))
                return false;
        return true;
    };
    const auto visitWritten = [&](const ArenaBlock &block) {
        if (!buffer || buffer->size() < block.bytes)
            buffer = std::make_unique<PageBuffer>(block.bytes);
        read = file->read(block.offset, buffer->data(), block.bytes);
        return read.ok() && visit(buffer->data(), block);
    };
    const auto visitTail = [&] { return tailBlock.items == 0 || visit(tail->data(), tailBlock); };

    if (reverse) {
        if (!visitTail())
            return read;
        for (size_t i = written.size(); i-- > 0;)
            if (!visitWritten(written[i]))
                return read;
    } else {
        for (const ArenaBlock &block : written)
            if (!visitWritten(block))
                return read;
        visitTail();
    }
    return read;
}

Status ArenaSnapshot::forEachFrom(uint64_t first, const ListSnapshot::Take &take) const
{
    std::unique_ptr<PageBuffer> buffer;
    const auto visit = [&](const char *data, const ArenaBlock &block) {
        for (uint32_t n = first > block.firstItem ? uint32_t(first - block.firstItem) : 0; n < block.items; ++n)
            if (!take(itemIn(data, block.bytes, n)))
                return false;
        return true;
    };
    const auto after = std::upper_bound(written.begin(), written.end(), first,
                                        [](uint64_t item, const ArenaBlock &block) { return item < block.firstItem; });
    for (auto at = after == written.begin() ? after : after - 1; at != written.end(); ++at) {
        if (at->firstItem + at->items <= first)
            continue;
        if (!buffer || buffer->size() < at->bytes)
            buffer = std::make_unique<PageBuffer>(at->bytes);
        if (Status read = file->read(at->offset, buffer->data(), at->bytes); !read.ok())
            return read;
        if (!visit(buffer->data(), *at))
            return {};
    }
    if (tailBlock.items > 0)
        visit(tail->data(), tailBlock);
    return {};
}

ItemArena::ItemArena(SpillSpace space) : m_space(std::move(space)) {}

Status ItemArena::makeRoom(size_t size)
{
    const uint64_t need = uint64_t(size) + kEndBytes;
    if (m_tail && m_tailUsed + uint64_t(kEndBytes) * m_tailBlock.items + need <= m_tailBlock.bytes)
        return {};
    const uint64_t blockBytes = m_space.blockBytes();
    const uint64_t bytes = (need + blockBytes - 1) / blockBytes * blockBytes;
    if (bytes > UINT32_MAX)
        return Failure{"an entry of " + std::to_string(size) + " bytes is too long to keep"};
    if (m_tail && m_tailBlock.items > 0)
        if (Status written = writeTail(); !written.ok())
            return written;
    // A list fed flat out fills hundreds of blocks a second: the buffer of a
    // block that left the cache is taken again, which spares mapping fresh
    // pages, faulting them in and unmapping the old ones (each unmapping
    // interrupts every core the process ran on).
    if (m_spare && m_spare->size() == size_t(bytes))
        m_tail = std::move(m_spare);
    else
        m_tail = std::make_shared<PageBuffer>(size_t(bytes));
    m_spare.reset();
    m_tailBlock.bytes = uint32_t(bytes);
    m_tailUsed = 0;
    return {};
}

void ItemArena::append(std::string_view item)
{
    char *block = m_tail->data();
    if (!item.empty())
        std::memcpy(block + m_tailUsed, item.data(), item.size());
    m_tailUsed += uint32_t(item.size());
    std::memcpy(block + m_tailBlock.bytes - kEndBytes * (m_tailBlock.items + 1), &m_tailUsed, kEndBytes);
    ++m_tailBlock.items;
}

Status ItemArena::writeTail()
{
    if (!m_file) {
        Result<std::shared_ptr<SpillFile>> created = m_space.createFile();
        if (!created.ok())
            return Failure{created.error()};
        m_file = created.value();
    }
    ArenaBlock block = m_tailBlock;
    block.offset = m_file->size();
    if (Status appended = m_file->append(m_tail->data(), block.bytes); !appended.ok())
        return appended;
    m_written.push_back(block);

    // The block just written is the likeliest to be looked at next.
    CachedBlock &slot = *std::min_element(m_cache.begin(), m_cache.end(),
                                          [](const CachedBlock &a, const CachedBlock &b) { return a.lastUse < b.lastUse; });
    // No snapshot holds it, so it is the arena's own to write into again.
    if (slot.buffer && slot.buffer.use_count() == 1)
        m_spare = std::const_pointer_cast<PageBuffer>(std::move(slot.buffer));
    slot = {m_written.size() - 1, std::move(m_tail), ++m_uses};
    m_tailBlock.firstItem += m_tailBlock.items;
    m_tailBlock.items = 0;
    return {};
}

std::string_view ItemArena::at(size_t k) const
{
    if (k >= count())
        return {};
    if (k >= m_tailBlock.firstItem)
        return itemIn(m_tail->data(), m_tailBlock.bytes, uint32_t(k - m_tailBlock.firstItem));
    const auto after = std::upper_bound(m_written.begin(), m_written.end(), uint64_t(k),
                                        [](uint64_t item, const ArenaBlock &block) { return item < block.firstItem; });
    const size_t block = size_t(after - m_written.begin()) - 1;
    const char *data = readBlock(block);
    // A block the file cannot give back shows as empty items.
    if (!data)
        return {};
    return itemIn(data, m_written[block].bytes, uint32_t(k - m_written[block].firstItem));
}

const char *ItemArena::readBlock(size_t block) const
{
    CachedBlock *oldest = &m_cache[0];
    for (CachedBlock &slot : m_cache) {
        if (slot.block == block && slot.buffer) {
            slot.lastUse = ++m_uses;
            return slot.buffer->data();
        }
        if (slot.lastUse < oldest->lastUse)
            oldest = &slot;
    }
    // A fresh buffer each time: the one let go of may still be a snapshot's.
    const ArenaBlock &where = m_written[block];
    auto buffer = std::make_shared<PageBuffer>(where.bytes);
    if (!m_file->read(where.offset, buffer->data(), where.bytes).ok())
        return nullptr;
    *oldest = {block, std::move(buffer), ++m_uses};
    return oldest->buffer->data();
}

void ItemArena::clear()
{
    m_file.reset();
    std::vector<ArenaBlock>().swap(m_written);
    m_tail.reset();
    m_spare.reset();
    m_tailBlock = {};
    m_tailUsed = 0;
    m_cache = {};
}

ArenaSnapshot ItemArena::snapshot() const
{
    return {m_file, m_written, m_tail, m_tailBlock};
}

Status ItemDequeSnapshot::forEach(const Take &take) const
{
    bool stopped = false;
    const Take front = [&](std::string_view entry) {
        stopped = !take(entry);
        return !stopped;
    };
    if (Status read = m_front.forEach(true, front); !read.ok() || stopped)
        return read;
    return m_back.forEach(false, take);
}

} // namespace orvessa
