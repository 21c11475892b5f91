#include "serial/serialportcomm.h"

#include "serial/deviceaccess.h"
#include "serial/devicecheck.h"
#include "serial/portsettings.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QSocketNotifier>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace orvessa {

namespace {

bool isLoss(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::ReadError || error == QSerialPort::WriteError
        || error == QSerialPort::ResourceError;
}

std::string lossReason(int error)
{
    return error == 0 ? "the device hung up" : std::strerror(error);
}

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SerialPortComm::SerialPortComm(PortDevices &ports, QObject *parent) : QObject(parent), m_ports(ports)
{
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortComm::onPortError);
}

SerialPortComm::~SerialPortComm()
{
    disconnect(&m_port, nullptr, this, nullptr);
    // Whoever took the bytes is gone by now.
    onComm = nullptr;
    onLost = nullptr;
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
        if (const Status applied = applyLineSettings(m_port, reading.value()); !applied.ok()) {
            applyLineSettings(m_port, m_settings);
            return applied;
        }
    }
    m_settings = reading.value();
    m_writer.setSettings(m_settings);
    return {};
}

std::string SerialPortComm::settings() const
{
    return formatLineSettings(m_port.isOpen() ? reportedLineSettings(m_port) : m_settings);
}

void SerialPortComm::setRThreshold(int threshold)
{
    m_rThreshold = threshold;
    if (m_rThreshold > 0 && waiting() >= size_t(m_rThreshold))
        queueDelivery();
}

Status SerialPortComm::open()
{
    if (m_port.isOpen())
        return Failure{portLabel(failed()) + " is already open."};
    // Looking again at each opening finds a converter plugged in since.
    m_ports.refreshIfChanged();
    const std::string path = m_ports.devicePath(m_commPort);
    if (path.empty())
        return Failure{noDeviceText(m_commPort, m_ports.discovered(m_commPort), m_ports)};

    m_devicePath = path;
    // Checked first, as the port's lock is taken before the device is
    // opened and would hide the reason behind a locking failure.
    const DevicePathCheck check = checkDevicePath(path);
    switch (check.problem) {
    case DevicePathCheck::Problem::None:
        break;
    case DevicePathCheck::Problem::Missing:
        return Failure{openFailureText(failed(), OpenProblem::Missing, check.reason)};
    case DevicePathCheck::Problem::NameTooLong:
        return Failure{openFailureText(failed(), OpenProblem::Other,
                                       check.reason + "; a device's name can have at most "
                                           + std::to_string(kLockableNameLength)
                                           + " characters, a leading /dev/ not counted")};
    case DevicePathCheck::Problem::NotASerialPort:
        return Failure{notASerialPortText(failed(), check.reason)};
    case DevicePathCheck::Problem::Other:
        return Failure{openFailureText(failed(), OpenProblem::Other, check.reason)};
    }
    const DeviceIdentity identity = DeviceIdentity::of(path);
    if (const Status opened = openDevice(path, identity); !opened.ok())
        return opened;

    const SerialDevice *discovered = m_ports.discovered(m_commPort);
    m_reopening.opened();
    m_opened = Opened{m_commPort, path, discovered ? std::optional<SerialDevice>(*discovered) : std::nullopt,
                      identity};
    m_writer.start(int(m_port.handle()));
    startReading();
    return {};
}

Status SerialPortComm::openDevice(const std::string &path, const DeviceIdentity &identity)
{
    // The device itself is opened and locked, not the name given for it:
    // another name for the same device then meets the same lock.
    m_port.setPortName(QString::fromStdString(identity.device()));
    // Opening applies the settings without checking that the device took
    // them, so it opens with plain ones and the real ones are set, and
    // checked, on the open port. Plain ones first also keep the check
    // repeatable: a pseudo-terminal keeps part of some refused settings
    // (the odd-parity bit without parity), which sways the next check.
    setPlainSettings(m_port, m_settings.baud);
    bool opened = m_port.open(QIODevice::ReadWrite);
    // A lock left by a program that ended is taken away where the system
    // lets this user, as the lock's own rules allow.
    if (!opened && m_port.error() == QSerialPort::PermissionError && removeStaleLock(portLock(identity.device())))
        opened = m_port.open(QIODevice::ReadWrite);
    if (!opened) {
        const QSerialPort::SerialPortError error = m_port.error();
        // A failed lock too: the lock file is named after the device, so
        // whoever else opens the same no-port meanwhile holds it.
        if (error == QSerialPort::UnsupportedOperationError || error == QSerialPort::UnknownError
            || error == QSerialPort::PermissionError)
            if (const auto what = whyNoSerialPort(path))
                return Failure{notASerialPortText(failed(), *what)};
        const OpenProblem problem = error == QSerialPort::DeviceNotFoundError ? OpenProblem::Missing
            : error == QSerialPort::PermissionError                          ? OpenProblem::Denied
                                                                             : OpenProblem::Other;
        return Failure{openFailureText(failed(), problem, m_port.errorString().toStdString())};
    }
    if (const auto what = whyNoSerialLine(int(m_port.handle()))) {
        m_port.close();
        return Failure{notASerialPortText(failed(), *what)};
    }
    if (const Status applied = applyLineSettings(m_port, m_settings); !applied.ok()) {
        m_port.close();
        return Failure{"Cannot open " + portLabel(failed()) + ": " + applied.error() + "."};
    }
    return {};
}

bool SerialPortComm::deviceCanComeBack() const
{
    // A new pseudo-terminal that gets the old one's number is another
    // program's terminal; only a link made for it can name the next one.
    return m_opened
        && (m_opened->discovered || m_opened->identity.throughLink() || !m_opened->identity.isPseudoTerminal());
}

bool SerialPortComm::deviceBack()
{
    if (m_port.isOpen() || !deviceCanComeBack() || m_opened->port != m_commPort)
        return false;
    // Only a discovered device needs the system's list; a named one its name.
    if (m_opened->discovered)
        m_ports.refreshIfChanged();
    const std::string path = m_ports.devicePath(m_commPort);
    if (path.empty())
        return false;
    if (m_opened->discovered) {
        // With every port taken, a port of an unplugged device can go to
        // another one: that one is not the device that was lost.
        const SerialDevice *now = m_ports.discovered(m_commPort);
        if (!now || !m_opened->discovered->isSameDevice(*now))
            return false;
    } else if (path != m_opened->path || !m_opened->identity.backAs(DeviceIdentity::of(path))) {
        return false;
    }
    return m_reopening.worthTrying(refusalStamp(path), nowNs());
}

void SerialPortComm::close()
{
    if (!m_port.isOpen())
        return;
    m_closing = true;
    m_writer.drain();
    stopReading();
    deliverBacklog();
    closePort();
    m_closing = false;
}

void SerialPortComm::closePort()
{
    m_reader.reset();
    m_writer.stop();
    m_port.close();
}

std::string SerialPortComm::input()
{
    m_inputTaken = true;
    if (!m_port.isOpen())
        return {};
    return m_reader ? m_reader->take(kInputBufferSize) : std::string();
}

SendOutcome SerialPortComm::output(std::string_view text)
{
    return m_port.isOpen() ? m_writer.write(text) : SendOutcome::Failed;
}

void SerialPortComm::deliverBacklog()
{
    // Whatever was read goes on, as the chunks a receive event takes.
    while (onComm && m_port.isOpen() && waiting() > 0) {
        m_inputTaken = false;
        onComm();
        if (!m_inputTaken)
            return;
    }
}

void SerialPortComm::deliver()
{
    const size_t threshold = size_t(std::max(m_rThreshold, 1));
    const auto ready = [&] {
        return !m_closing && m_port.isOpen() && m_rThreshold > 0 && onComm && waiting() >= threshold;
    };
    if (ready()) {
        // Every chunk already read goes on in one pass, up to a time slice,
        // so the event loop is not passed once for every chunk.
        QElapsedTimer spent;
        spent.start();
        do {
            m_inputTaken = false;
            onComm();
        } while (m_inputTaken && ready() && spent.nsecsElapsed() < kDeliverSliceNs);
        // A handler that takes nothing is not asked again until new bytes
        // arrive.
        if (m_inputTaken && ready())
            queueDelivery();
    }
}

size_t SerialPortComm::waiting() const
{
    return m_reader ? m_reader->available() : 0;
}

void SerialPortComm::startReading()
{
    // Our thread reads the device; QSerialPort's own reading stays off, or
    // the two would share out the bytes between them. QSerialPort offers no
    // way to open without reading, but its reading is a notifier of its own
    // on the port's handle, which it turns on again only when asked to
    // read, which nothing here does.
    const int fd = int(m_port.handle());
    for (QSocketNotifier *notifier : m_port.findChildren<QSocketNotifier *>())
        if (notifier->type() == QSocketNotifier::Read && notifier->socket() == fd)
            notifier->setEnabled(false);
    m_reader = std::make_unique<PortReader>(fd, kReadBacklogLimit, [this] {
        QMetaObject::invokeMethod(this, &SerialPortComm::onReaderNews, Qt::QueuedConnection);
    });
}

void SerialPortComm::stopReading()
{
    // What the device holds at the close is still read and handed on.
    if (m_reader) {
        m_reader->stop();
        m_reader->readWhatWaits();
    }
}

void SerialPortComm::onReaderNews()
{
    if (!m_reader || m_closing || !m_port.isOpen())
        return;
    m_reader->newsTaken();
    if (const std::optional<int> failure = m_reader->failure())
        lose(lossReason(*failure));
    else
        deliver();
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
    if (m_closing || !m_port.isOpen() || !isLoss(error))
        return;
    lose(m_port.errorString().toStdString());
}

void SerialPortComm::lose(const std::string &why)
{
    // A vanished device keeps reporting its error for as long as the port
    // stays open, so the first report closes it. What was read before is
    // handed on first; only what the device never gave is lost.
    const std::string reason = hungUp() ? std::string("the device hung up") : why;
    m_closing = true;
    if (m_reader)
        m_reader->stop();
    deliverBacklog();
    closePort();
    m_closing = false;
    if (onLost)
        onLost(reason);
}

FailedOpening SerialPortComm::failed() const
{
    return {m_commPort, m_devicePath, m_ports};
}

bool SerialPortComm::hungUp() const
{
    // After a hang-up the error text can be a stale one from an earlier call.
    pollfd p {int(m_port.handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

} // namespace orvessa
