#include "ui/typedport.h"

#include "serial/devicecheck.h"

namespace orvessa {

TypedPort readTypedPort(const QString &typed, int port, bool portOpen)
{
    const QString path = typed.trimmed();
    const QString entry = QStringLiteral("COM %1").arg(port);
    if (path.isEmpty())
        return {{}, QStringLiteral("%1 kept: an empty name names no device").arg(entry)};
    const DevicePathCheck check = checkDevicePath(path.toStdString());
    if (check.problem != DevicePathCheck::Problem::None)
        return {{},
                QStringLiteral("%1 kept: \"%2\" is no port of the list and no serial device (%3)")
                    .arg(entry, path, QString::fromStdString(check.reason))};
    if (portOpen)
        return {{}, QStringLiteral("%1 kept while open: close it to name %2 for it").arg(entry, path)};
    return {path.toStdString(), QStringLiteral("%1 now stands for %2").arg(entry, path)};
}

} // namespace orvessa
