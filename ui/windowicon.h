#pragma once

#include <QIcon>
#include <QImage>

namespace orvessa {

// The program's window icon, drawn in code: a bus line with three nodes.
QIcon orvessaWindowIcon();
// The same drawing, size pixels square; packaging/orvessa.svg is its vector form.
QImage orvessaIconImage(int size);

} // namespace orvessa
