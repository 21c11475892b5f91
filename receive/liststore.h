#pragma once

#include <cstddef>
#include <string_view>

namespace orvessa {

// The items of a receive list (List1, List2), kept as the bytes that arrived.
class ListStore {
public:
    virtual ~ListStore() = default;
    virtual void addBottom(std::string_view item) = 0;
    // The new item becomes item 0 and every other item moves down by one.
    virtual void addTop(std::string_view item) = 0;
    virtual void clear() = 0;
    virtual size_t count() const = 0;
    virtual std::string_view item(size_t index) const = 0;
};

} // namespace orvessa
