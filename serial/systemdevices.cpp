#include "serial/portdevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <map>
#include <set>
#include <string>

#if defined(Q_OS_LINUX)
#include <sys/stat.h>
#endif

namespace orvessa {

namespace {

bool isConverterName(const QString &name)
{
    return name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"));
}

#if defined(Q_OS_LINUX)
// udev's stable names, by the device they point at.
std::map<QString, QString> serialByIdNames()
{
    std::map<QString, QString> names;
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    for (const QFileInfo &link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        names[link.canonicalFilePath()] = link.fileName();
    return names;
}

// The kernel keeps a line for every UART it could have, most of them
// without hardware behind; those report the type 0 (unknown). Reading the
// type needs no permission on the device, so a UART this user may not open
// is still offered, and its opening then says how to get access.
bool isPlaceholderUart(const QString &name)
{
    QFile type(QStringLiteral("/sys/class/tty/") + name + QStringLiteral("/type"));
    if (!type.open(QIODevice::ReadOnly))
        return false;
    return type.readAll().trimmed().toInt() == 0;
}

QStringList uartNames()
{
    return QDir(QStringLiteral("/sys/class/tty")).entryList({QStringLiteral("ttyS*")}, QDir::AllEntries | QDir::System);
}
#endif

} // namespace

std::string systemDevicesStamp()
{
    std::string stamp;
#if defined(Q_OS_LINUX)
    // A device node or a link to one made or removed changes its folder.
    for (const char *folder : {"/dev", "/dev/serial", "/dev/serial/by-id"}) {
        struct stat st {};
        if (::stat(folder, &st) == 0)
            stamp += std::to_string(st.st_ino) + ':' + std::to_string(st.st_mtim.tv_sec) + '.'
                + std::to_string(st.st_mtim.tv_nsec) + ';';
        else
            stamp += "-;";
    }
#endif
    return stamp;
}

std::vector<SerialDevice> systemSerialDevices()
{
    std::vector<SerialDevice> devices;
#if defined(Q_OS_LINUX)
    const std::map<QString, QString> byId = serialByIdNames();
#endif
    std::set<QString> seen;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const QString name = info.portName();
        SerialDevice device;
        device.path = info.systemLocation().toStdString();
        device.product = info.description().toStdString();
        device.maker = info.manufacturer().toStdString();
        device.serialNumber = info.serialNumber().toStdString();
        device.converter = info.hasVendorIdentifier() || isConverterName(name);
#if defined(Q_OS_LINUX)
        device.placeholder = name.startsWith(QLatin1String("ttyS")) && isPlaceholderUart(name);
        if (const auto found = byId.find(QFileInfo(info.systemLocation()).canonicalFilePath()); found != byId.end())
            device.byId = found->second.toStdString();
#endif
        seen.insert(name);
        devices.push_back(std::move(device));
    }
#if defined(Q_OS_LINUX)
    // Qt leaves out the UARTs it cannot open, also those this user may not.
    for (const QString &name : uartNames()) {
        if (seen.count(name) || !QFileInfo::exists(QStringLiteral("/dev/") + name))
            continue;
        SerialDevice device;
        device.path = (QStringLiteral("/dev/") + name).toStdString();
        device.placeholder = isPlaceholderUart(name);
        devices.push_back(std::move(device));
    }
#endif
    return devices;
}

} // namespace orvessa
