#include "receive/itemarena.h"

#include <cstring>

namespace orvessa {

namespace {

uint64_t blockStartAtOrAfter(uint64_t position)
{
    return (position + ItemArena::kBlockSize - 1) / ItemArena::kBlockSize * ItemArena::kBlockSize;
}

} // namespace

void ItemArena::append(std::string_view item)
{
    uint64_t start = m_end;
    const uint64_t allocated = uint64_t(m_blocks.size()) * kBlockSize;
    if (start + item.size() > allocated) {
        start = allocated;
        const size_t blocks = (item.size() + kBlockSize - 1) / kBlockSize;
        m_allocations.push_back(std::make_unique_for_overwrite<char[]>(blocks * kBlockSize));
        for (size_t b = 0; b < blocks; ++b)
            m_blocks.push_back(m_allocations.back().get() + b * kBlockSize);
    }
    if (!item.empty())
        std::memcpy(m_blocks[start / kBlockSize] + start % kBlockSize, item.data(), item.size());
    m_end = start + item.size();
    m_ends.push_back(m_end);
}

std::string_view ItemArena::at(size_t k) const
{
    if (k >= m_ends.size())
        return {};
    const uint64_t end = m_ends[k];
    const uint64_t previousEnd = k == 0 ? 0 : m_ends[k - 1];
    // An item that ends past the block its predecessor ended in cannot have
    // fitted there, so it starts at the next block.
    const uint64_t boundary = blockStartAtOrAfter(previousEnd);
    const uint64_t start = end <= boundary ? previousEnd : boundary;
    if (start == end)
        return {};
    return {m_blocks[start / kBlockSize] + start % kBlockSize, size_t(end - start)};
}

void ItemArena::clear()
{
    m_ends.clear();
    m_blocks.clear();
    m_allocations.clear();
    m_end = 0;
}

} // namespace orvessa
