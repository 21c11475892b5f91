#include "serial/serialportcomm.h"

#include "serial/devicecheck.h"
#include "serial/portadvice.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <filesystem>

#if defined(Q_OS_WIN)
#include <QSerialPortInfo>
#endif

#include <algorithm>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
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
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortComm::onPortError);
#ifndef Q_OS_UNIX
    // Where no reader thread of ours reads, QSerialPort's reading feeds it.
    m_port.setReadBufferSize(kReadBacklogLimit);
    connect(&m_port, &QSerialPort::readyRead, this, [this] {
        if (m_reader)
            m_reader->add(m_port.read(kReadBacklogLimit - qint64(waiting())).toStdString());
        deliver();
    });
#endif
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
        if (const Status applied = applyToOpenPort(reading.value()); !applied.ok()) {
            applyToOpenPort(m_settings);
            return applied;
        }
    }
    m_settings = reading.value();
    m_budget.setSettings(m_settings);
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
    if (m_rThreshold > 0 && waiting() >= size_t(m_rThreshold))
        queueDelivery();
}

Status SerialPortComm::open()
{
    if (m_port.isOpen())
        return Failure{portLabel() + " is already open."};
    // Looking again at each opening finds a converter plugged in since.
    m_ports.refreshIfChanged();
    const std::string path = m_ports.devicePath(m_commPort);
    if (path.empty()) {
        const std::string port = "COM " + std::to_string(m_commPort);
        const SerialDevice *gone = m_ports.discovered(m_commPort);
        return Failure{"Cannot open " + port + ": "
                       + missingAdvice(m_commPort,
                                       gone ? "its device " + describeDevice(*gone) + " is unplugged."
                                            : std::string("it stands for no device."),
                                       m_ports.presentDescriptions())};
    }

    m_devicePath = path;
    // Checked first, as the port's lock is taken before the device is
    // opened and would hide the reason behind a locking failure.
    const DevicePathCheck check = checkDevicePath(path);
    switch (check.problem) {
    case DevicePathCheck::Problem::None:
        break;
    case DevicePathCheck::Problem::Missing:
        return Failure{openFailure(QSerialPort::DeviceNotFoundError, check.reason)};
    case DevicePathCheck::Problem::NameTooLong:
        return Failure{openFailure(QSerialPort::UnknownError,
                                   check.reason + "; a device's name can have at most "
                                       + std::to_string(kLockableNameLength)
                                       + " characters, a leading /dev/ not counted")};
    case DevicePathCheck::Problem::NotASerialPort:
        return Failure{notASerialPort(check.reason)};
    case DevicePathCheck::Problem::Other:
        return Failure{openFailure(QSerialPort::UnknownError, check.reason)};
    }

    // The device itself is opened and locked, not the name given for it:
    // another name for the same device then meets the same lock.
    const DeviceIdentity identity = DeviceIdentity::of(path);
    m_port.setPortName(QString::fromStdString(identity.device()));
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
                return Failure{notASerialPort(*what)};
        return Failure{openFailure(error, m_port.errorString().toStdString())};
    }
    if (const auto what = whyNoSerialLine(int(m_port.handle()))) {
        m_port.close();
        return Failure{notASerialPort(*what)};
    }
    if (const Status applied = applyToOpenPort(m_settings); !applied.ok()) {
        m_port.close();
        return Failure{"Cannot open " + portLabel() + ": " + applied.error() + "."};
    }
    const SerialDevice *discovered = m_ports.discovered(m_commPort);
    m_reopening.opened();
    m_opened = Opened{m_commPort, path, discovered ? std::optional<SerialDevice>(*discovered) : std::nullopt,
                      identity};
#ifdef Q_OS_UNIX
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_port.handle(), QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &SerialPortComm::writeUnsent);
#endif
    m_budget.reset();
    startReading();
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
    drainOutput();
    stopReading();
    deliverBacklog();
    closePort();
    m_closing = false;
}

void SerialPortComm::closePort()
{
    m_reader.reset();
    m_writeNotifier.reset();
    m_unsent.clear();
    m_deviceFull = false;
    m_budget.reset();
    m_port.close();
}

std::string SerialPortComm::input()
{
    m_inputTaken = true;
    if (!m_port.isOpen())
        return {};
    return m_reader ? m_reader->take(kInputBufferSize) : std::string();
}

bool SerialPortComm::outputFits(size_t bytes) const
{
    // Nothing joins text the device has not fully taken: what waits here
    // stays the tail of one text, and the order on the wire is kept.
    if (!m_port.isOpen() || !m_unsent.empty() || m_deviceFull)
        return false;
    return m_budget.admits(bytes, driverQueued(), nowNs());
}

bool SerialPortComm::output(std::string_view text)
{
    if (!outputFits(text.size()))
        return false;
    if (text.empty())
        return true;
    const int64_t now = nowNs();
    const qint64 taken = writeToDevice(text);
    if (taken < 0)
        return false;
    if (taken == 0) {
        // Busy like a line with output of its own, until the device has room.
        m_deviceFull = true;
    } else {
        m_budget.handedOver(text.size(), now);
        m_unsent.assign(text.substr(size_t(taken)));
    }
    if ((m_deviceFull || !m_unsent.empty()) && m_writeNotifier)
        m_writeNotifier->setEnabled(true);
    return taken > 0;
}

qint64 SerialPortComm::writeToDevice(std::string_view data)
{
#ifdef Q_OS_UNIX
    // Written here rather than through QSerialPort's buffer, so the program
    // knows what the device took, and a full device (EAGAIN) is no failure:
    // QSerialPort reports it as the error of a vanished device.
    for (;;) {
        const ssize_t n = ::write(int(m_port.handle()), data.data(), data.size());
        if (n >= 0)
            return qint64(n);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR)
            return -1;
    }
#else
    return m_port.write(data.data(), qint64(data.size()));
#endif
}

void SerialPortComm::writeUnsent()
{
    m_deviceFull = false;
    const qint64 taken = m_unsent.empty() ? 0 : writeToDevice(m_unsent);
    if (taken > 0)
        m_unsent.erase(0, size_t(taken));
    // A device that fails a write is being lost; the read side reports it.
    if ((m_unsent.empty() || taken < 0) && m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

size_t SerialPortComm::driverQueued() const
{
#if defined(Q_OS_UNIX) && defined(TIOCOUTQ)
    // Counts what a real port's driver holds; a pseudo-terminal says 0.
    int queued = 0;
    if (m_port.isOpen() && ::ioctl(int(m_port.handle()), TIOCOUTQ, &queued) == 0 && queued > 0)
        return size_t(queued);
    return 0;
#else
    return size_t(std::max<qint64>(0, m_port.bytesToWrite()));
#endif
}

void SerialPortComm::drainOutput()
{
    const auto unsent = [this] { return m_unsent.size() + driverQueued(); };
    const size_t waiting = std::max(unsent(), m_budget.backlog(nowNs()));
    if (waiting == 0)
        return;
    QDeadlineTimer deadline(m_budget.lineTimeMs(waiting) + kCloseAllowanceMs);
    QDeadlineTimer stalled(kCloseAllowanceMs);
    // The driver's queue too: the close sets the terminal back to the
    // settings it had before, which would change the rate under it.
    for (size_t left = unsent(); left > 0 && !deadline.hasExpired() && !stalled.hasExpired();) {
#ifdef Q_OS_UNIX
        if (!m_unsent.empty()) {
            pollfd p {int(m_port.handle()), POLLOUT, 0};
            ::poll(&p, 1, int(std::min<qint64>(stalled.remainingTime(), 20)));
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
                return;
            writeUnsent();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
#else
        if (!m_port.waitForBytesWritten(int(stalled.remainingTime())))
            return;
#endif
        const size_t now = unsent();
        if (now < left)
            stalled.setRemainingTime(kCloseAllowanceMs);
        left = now;
    }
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
#ifdef Q_OS_UNIX
    // Our thread reads the device; QSerialPort's own reading stays off, or
    // the two would share out the bytes between them. QSerialPort turns it
    // on again only when asked to read, which nothing here does.
    for (QSocketNotifier *notifier : m_port.findChildren<QSocketNotifier *>())
        if (notifier->type() == QSocketNotifier::Read)
            notifier->setEnabled(false);
    const int fd = int(m_port.handle());
#else
    const int fd = -1;
#endif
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

std::string SerialPortComm::openFailure(QSerialPort::SerialPortError error, const std::string &reason) const
{
    const std::string text = "Cannot open " + portLabel() + ": " + reason + ".\n";
    switch (error) {
    case QSerialPort::DeviceNotFoundError: {
        const std::string source = m_ports.overrideSource(m_commPort);
        return text
            + missingAdvice(m_commPort,
                            source.empty() ? "The device is not there." : "The device " + source + " names is not there.",
                            m_ports.presentDescriptions());
    }
    case QSerialPort::PermissionError:
        // Qt reports a device locked by another program, one opened for
        // exclusive use and one this user may not open all alike.
        if (const auto access = deviceAccess(m_devicePath); access && !access->mayOpen)
            return text + permissionAdvice(*access);
        return text + refusalAdvice(deviceRefusal(m_devicePath, reason));
    default:
        return text;
    }
}

std::string SerialPortComm::notASerialPort(const std::string &what) const
{
    return "Cannot open " + portLabel() + ": " + m_devicePath + " is not a serial port (" + what + ").\n"
        + missingAdvice(m_commPort, "It cannot be the converter.", m_ports.presentDescriptions());
}

bool SerialPortComm::hungUp() const
{
#ifdef Q_OS_UNIX
    // After a hang-up the error text can be a stale one from an earlier call.
    pollfd p {int(m_port.handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
#else
    return false;
#endif
}


} // namespace orvessa
