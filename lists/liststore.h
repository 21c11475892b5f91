#pragma once

#include "lists/listsnapshot.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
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
    // The entries as they stand now, for reading on another thread.
    virtual std::unique_ptr<ListSnapshot> snapshot() const = 0;

    // Told once when the store stops taking items, with why, and once when
    // its own clear() lets it take them again; the items it holds stay as
    // they are until then.
    std::function<void(const std::string &why)> onStoppedGrowing;
    std::function<void()> onGrewAgain;
};

} // namespace orvessa
