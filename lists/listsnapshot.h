#pragma once

#include "common/result.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace orvessa {

// A list's entries as they stood when it was taken. It stays whole while
// the list goes on growing or is cleared, and it may be read on another
// thread than the list's.
class ListSnapshot {
public:
    // Takes one entry; false stops the reading.
    using Take = std::function<bool(std::string_view entry)>;

    virtual ~ListSnapshot() = default;
    virtual uint64_t count() const = 0;
    // Hands every entry to `take` in list order; fails when the entries
    // cannot all be read.
    virtual Status forEach(const Take &take) const = 0;
};

} // namespace orvessa
