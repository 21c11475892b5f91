#pragma once

#include <QIcon>

namespace orvessa {

// The program's window icon, drawn in code: a bus line with three nodes.
QIcon orvessaWindowIcon();

} // namespace orvessa
