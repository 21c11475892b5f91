#include "ui/windowicon.h"

#include <QPainter>
#include <QPixmap>

namespace orvessa {

// Drawn into an image, which needs no display, so the build can also make
// the icon files that are installed for the desktop.
QImage orvessaIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 16.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x20, 0x40, 0x80));
    painter.drawRoundedRect(QRectF(0, 0, size, size), 3 * unit, 3 * unit);

    painter.setPen(QPen(QColor(0xC0, 0xC0, 0x00), 1.5 * unit));
    painter.drawLine(QPointF(2 * unit, 10 * unit), QPointF(14 * unit, 10 * unit));
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    for (int node = 0; node < 3; ++node) {
        const qreal x = (3 + 4 * node) * unit;
        painter.drawRect(QRectF(x + 0.5 * unit, 6 * unit, unit, 4 * unit));
        painter.drawRect(QRectF(x - 0.5 * unit, 3 * unit, 3 * unit, 3 * unit));
    }
    painter.end();
    return image;
}

QIcon orvessaWindowIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(QPixmap::fromImage(orvessaIconImage(size)));
    return icon;
}

} // namespace orvessa
