#pragma once

#include <QDateTime>

namespace orvessa {

// The local date and time, for telling the user when something happened;
// tests set it by hand.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual QDateTime now() = 0;
};

class SystemWallClock final : public WallClock {
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
};

} // namespace orvessa
