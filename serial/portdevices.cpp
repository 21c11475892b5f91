#include "serial/portdevices.h"

#include "common/portnumbers.h"

#include <QByteArray>
#include <QString>

namespace orvessa {

std::string devicePathForPort(int port)
{
    const QByteArray name = "ORVESSA_COM" + QByteArray::number(port);
    const QString chosen = qEnvironmentVariable(name.constData());
    if (!chosen.isEmpty())
        return chosen.toStdString();
    if (port < 1 || port > kPortCount)
        return {};
#if defined(Q_OS_WIN)
    return "COM" + std::to_string(port);
#else
    return "/dev/ttyS" + std::to_string(port - 1);
#endif
}

} // namespace orvessa
