#pragma once

#include <QString>

#include <string>

namespace orvessa {

// What a text typed into the port list's field, one that is no entry of
// it, comes to: a device to name for the entry in force, or nothing, and
// what the Notice panel says of it.
struct TypedPort {
    std::string device; // empty: nothing is named
    QString notice;
};

// The typed text names a device for port when it is the path of a device
// and the port is closed; otherwise the entry stays as it was, and the
// notice says why.
TypedPort readTypedPort(const QString &typed, int port, bool portOpen);

} // namespace orvessa
