#include "serial/serialportcomm.h"

#include "serial/portadvice.h"

#include <QMetaObject>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace orvessa {

namespace {

QSerialPort::Parity toQtParity(char parity)
{
    switch (parity) {
    case 'E':
        return QSerialPort::EvenParity;
    case 'O':
        return QSerialPort::OddParity;
    case 'M':
        return QSerialPort::MarkParity;
    case 'S':
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

char fromQtParity(QSerialPort::Parity parity)
{
    switch (parity) {
    case QSerialPort::EvenParity:
        return 'E';
    case QSerialPort::OddParity:
        return 'O';
    case QSerialPort::MarkParity:
        return 'M';
    case QSerialPort::SpaceParity:
        return 'S';
    default:
        return 'N';
    }
}

QSerialPort::StopBits toQtStopBits(LineSettings::StopBits stopBits)
{
    switch (stopBits) {
    case LineSettings::StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case LineSettings::StopBits::Two:
        return QSerialPort::TwoStop;
    default:
        return QSerialPort::OneStop;
    }
}

LineSettings::StopBits fromQtStopBits(QSerialPort::StopBits stopBits)
{
    switch (stopBits) {
    case QSerialPort::OneAndHalfStop:
        return LineSettings::StopBits::OneAndHalf;
    case QSerialPort::TwoStop:
        return LineSettings::StopBits::Two;
    default:
        return LineSettings::StopBits::One;
    }
}

bool isLoss(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::ReadError || error == QSerialPort::WriteError
        || error == QSerialPort::ResourceError;
}

} // namespace

SerialPortComm::SerialPortComm(QObject *parent) : QObject(parent), m_ports(m_ownPorts)
{
    setUpPort();
}

SerialPortComm::SerialPortComm(PortDevices &ports, QObject *parent) : QObject(parent), m_ports(ports)
{
    setUpPort();
}

void SerialPortComm::setUpPort()
{
    // Unlimited, so the system's buffer is always drained at once; the
    // chunks handed out are cut from what has been read.
    m_port.setReadBufferSize(0);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPortComm::deliver);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortComm::onPortError);
}

SerialPortComm::~SerialPortComm()
{
    disconnect(&m_port, nullptr, this, nullptr);
    close();
}

void SerialPortComm::setCommPort(int port)
{
    m_commPort = port;
}

Status SerialPortComm::setSettings(const std::string &text)
{
    const Result<LineSettings> reading = readLineSettings(text);
    if (!reading.ok())
        return Failure{reading.error()};
    if (m_port.isOpen()) {
        if (const Status applied = applyToOpenPort(reading.value()); !applied.ok()) {
            applyToOpenPort(m_settings);
            return applied;
        }
    }
    m_settings = reading.value();
    return {};
}

std::string SerialPortComm::settings() const
{
    if (!m_port.isOpen())
        return formatLineSettings(m_settings);
    LineSettings reported;
    reported.baud = m_port.baudRate();
    reported.parity = fromQtParity(m_port.parity());
    reported.dataBits = int(m_port.dataBits());
    reported.stopBits = fromQtStopBits(m_port.stopBits());
    return formatLineSettings(reported);
}

void SerialPortComm::setRThreshold(int threshold)
{
    m_rThreshold = threshold;
    if (m_rThreshold > 0 && m_port.bytesAvailable() >= m_rThreshold)
        queueDelivery();
}

Status SerialPortComm::open()
{
    if (m_port.isOpen())
        return Failure{portLabel() + " is already open."};
    // Looking again at each opening finds a converter plugged in since.
    m_ports.refresh();
    const std::string path = m_ports.devicePath(m_commPort);
    if (path.empty()) {
        const std::string port = "COM " + std::to_string(m_commPort);
        const SerialDevice *gone = m_ports.discovered(m_commPort);
        return Failure{"Cannot open " + port + ": "
                       + missingAdvice(m_commPort,
                                       gone ? "its device " + describeDevice(*gone) + " is unplugged."
                                            : std::string("it stands for no device."),
                                       m_ports.present())};
    }

    m_devicePath = path;
    m_port.setPortName(QString::fromStdString(path));
    // Opening applies the settings without checking that the device took
    // them, so it opens with plain ones and the real ones are set, and
    // checked, on the open port. Plain ones first also keep the check
    // repeatable: a pseudo-terminal keeps part of some refused settings
    // (the odd-parity bit without parity), which sways the next check.
    m_port.setBaudRate(m_settings.baud);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setStopBits(QSerialPort::OneStop);
    // DTR and RTS keep the device's defaults: a pseudo-terminal refuses both.
    m_port.setFlowControl(QSerialPort::NoFlowControl);

    if (!m_port.open(QIODevice::ReadWrite))
        return Failure{openFailure()};
    if (const Status applied = applyToOpenPort(m_settings); !applied.ok()) {
        m_port.close();
        return Failure{"Cannot open " + portLabel() + ": " + applied.error() + "."};
    }
    return {};
}

void SerialPortComm::close()
{
    if (m_port.isOpen())
        m_port.close();
}

std::string SerialPortComm::input()
{
    m_inputTaken = true;
    if (!m_port.isOpen())
        return {};
    // Read straight into the chunk: a QByteArray between would be one more
    // allocation and copy for every chunk.
    std::string chunk(size_t(std::min<qint64>(m_port.bytesAvailable(), kInputBufferSize)), '\0');
    const qint64 read = m_port.read(chunk.data(), qint64(chunk.size()));
    chunk.resize(size_t(std::max<qint64>(read, 0)));
    m_pacer.taken(qint64(chunk.size()));
    return chunk;
}

bool SerialPortComm::output(std::string_view text)
{
    if (!m_port.isOpen())
        return false;
    return m_port.write(text.data(), qint64(text.size())) == qint64(text.size());
}

void SerialPortComm::deliver()
{
    if (!m_port.isOpen() || m_rThreshold <= 0 || !onComm || m_port.bytesAvailable() < m_rThreshold)
        return;
    m_inputTaken = false;
    onComm();
    // More than one chunk was waiting: the rest is reported without waiting
    // for new data. A handler that takes nothing is not asked again until
    // new bytes arrive.
    if (m_inputTaken && m_port.isOpen() && m_rThreshold > 0 && m_port.bytesAvailable() >= m_rThreshold)
        queueDelivery();
    else if (m_inputTaken && m_port.bytesAvailable() == 0)
        m_pacer.drained();
}

void SerialPortComm::deliverQueued()
{
    m_deliveryQueued = false;
    deliver();
}

void SerialPortComm::queueDelivery()
{
    if (m_deliveryQueued)
        return;
    m_deliveryQueued = true;
    QMetaObject::invokeMethod(this, &SerialPortComm::deliverQueued, Qt::QueuedConnection);
}

void SerialPortComm::onPortError(QSerialPort::SerialPortError error)
{
    // A vanished device keeps reporting its error for as long as the port
    // stays open, so the first report closes it.
    if (!m_port.isOpen() || !isLoss(error))
        return;
    const std::string reason = lossReason();
    m_port.close();
    if (onLost)
        onLost(reason);
}

Status SerialPortComm::applyToOpenPort(const LineSettings &s)
{
    const auto refused = [this](const std::string &what) {
        return Failure{"the port refuses " + what + " (" + m_port.errorString().toStdString() + ")"};
    };
    if (!m_port.setBaudRate(s.baud))
        return refused("the baud rate " + std::to_string(s.baud));
    if (!m_port.setDataBits(QSerialPort::DataBits(s.dataBits)))
        return refused(std::to_string(s.dataBits) + " data bits");
    if (!m_port.setParity(toQtParity(s.parity)))
        return refused(std::string("parity ") + s.parity);
    if (!m_port.setStopBits(toQtStopBits(s.stopBits)))
        return refused(std::string(stopBitsText(s.stopBits)) + " stop bits");
    return {};
}

std::string SerialPortComm::portLabel() const
{
    return "COM " + std::to_string(m_commPort) + " (" + m_devicePath + ")";
}

std::string SerialPortComm::openFailure() const
{
    const std::string text = "Cannot open " + portLabel() + ": " + m_port.errorString().toStdString() + ".\n";
    switch (m_port.error()) {
    case QSerialPort::DeviceNotFoundError: {
        const std::string source = m_ports.overrideSource(m_commPort);
        return text
            + missingAdvice(m_commPort,
                            source.empty() ? "The device is not there." : "The device " + source + " names is not there.",
                            m_ports.present());
    }
    case QSerialPort::PermissionError:
        // Qt reports a device locked by another program, one opened for
        // exclusive use and one this user may not open all alike.
        if (const auto access = deviceAccess(m_devicePath); access && !access->mayOpen)
            return text + permissionAdvice(*access);
        return text + busyAdvice(deviceHolders(m_devicePath));
    default:
        return text;
    }
}

std::string SerialPortComm::lossReason() const
{
#ifdef Q_OS_UNIX
    // After a hang-up the error text can be a stale one from an earlier call.
    pollfd p {int(m_port.handle()), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return "the device hung up";
#endif
    return m_port.errorString().toStdString();
}

} // namespace orvessa
