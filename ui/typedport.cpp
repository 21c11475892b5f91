#include "ui/typedport.h"

#include "serial/devicecheck.h"

namespace orvessa {

TypedPort readTypedPort(const QString &typed, int port, bool portOpen)
{
    const QString path = typed.trimmed();
    const QString entry = QStringLiteral("COM %1").arg(port);
    if (path.isEmpty())
        return {{}, QStringLiteral("An empty port name: %1 stays as it was").arg(entry)};
    const DevicePathCheck check = checkDevicePath(path.toStdString());
    if (check.problem != DevicePathCheck::Problem::None)
        return {{},
                QStringLiteral("\"%1\" is no port of the list and no serial device (%2): %3 stays as it was")
                    .arg(path, QString::fromStdString(check.reason), entry)};
    if (portOpen)
        return {{}, QStringLiteral("%1 is open: close it before naming %2 for it").arg(entry, path)};
    return {path.toStdString(), QStringLiteral("%1 stands for %2 from now on").arg(entry, path)};
}

} // namespace orvessa
