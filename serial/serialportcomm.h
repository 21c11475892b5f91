#pragma once

#include "common/commcontrol.h"
#include "serial/deviceidentity.h"
#include "serial/linesettings.h"
#include "serial/portadvice.h"
#include "serial/portdevices.h"
#include "serial/portreader.h"
#include "serial/portwriter.h"
#include "serial/refusedtry.h"

#include <QObject>
#include <QSerialPort>

#include <memory>
#include <optional>

namespace orvessa {

// The program's serial port over QSerialPort, on the thread that owns it:
// settings, opening with advice on failure, delivery of what PortReader
// read on its own thread, PortWriter's output, and the loss of the device.
// Port numbers stand for the devices that ports names; without one given,
// for those the system offers.
class SerialPortComm : public QObject, public CommControl {
    Q_OBJECT
public:
    // Read but not yet handed on; beyond it the device's own buffer fills
    // (a pseudo-terminal then makes its writer wait).
    static constexpr qint64 kReadBacklogLimit = 256 * 1024;
    static constexpr int kCloseAllowanceMs = PortWriter::kCloseAllowanceMs;
    // How long one pass of the event loop hands on chunks at most before
    // the window gets its turn again.
    static constexpr qint64 kDeliverSliceNs = 2'000'000;

    explicit SerialPortComm(PortDevices &ports, QObject *parent = nullptr);
    ~SerialPortComm() override;

    void setCommPort(int port) override;
    int commPort() const override { return m_commPort; }

    Status setSettings(const std::string &text) override;
    std::string settings() const override;

    void setRThreshold(int threshold) override;
    // Input is always handed over as the bytes that arrived, which is what
    // mode 1 (binary) asks for, so there is nothing to keep.
    void setInputMode(int) override {}

    Status open() override;
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    // A converter found by discovery is back when the port stands for the
    // same device again, under whatever path; a device named for the port is
    // back when its path names it again (see DeviceIdentity). A
    // pseudo-terminal named by its own path never comes back. A device back
    // whose opening was refused counts as back again once what the refusal
    // depends on changed, or after a while (see RefusedTry).
    bool deviceCanComeBack() const override;
    bool deviceBack() override;

    int commEvent() const override { return kEvReceive; }
    std::string input() override;
    SendOutcome output(std::string_view text) override;
    // Whether output would take a text of bytes now, for those who watch the line.
    bool outputFits(size_t bytes) const { return m_writer.fits(bytes); }

private:
    void deliver();
    void deliverBacklog();
    void closePort();
    void deliverQueued();
    size_t waiting() const;
    void startReading();
    // Ends the reading thread after reading what the device holds now.
    void stopReading();
    void onReaderNews();
    void lose(const std::string &why);
    bool hungUp() const;
    void queueDelivery();
    void onPortError(QSerialPort::SerialPortError error);
    Status openDevice(const std::string &path, const DeviceIdentity &identity);
    FailedOpening failed() const;

    PortDevices &m_ports;
    QSerialPort m_port;
    int m_commPort = 1;
    std::string m_devicePath; // of the latest opening
    // What the latest successful opening reached, for telling when it is back.
    struct Opened {
        int port = 0;
        std::string path;
        std::optional<SerialDevice> discovered; // none: a device named for the port
        DeviceIdentity identity;
    };
    std::optional<Opened> m_opened;
    RefusedTry m_reopening;
    LineSettings m_settings; // applied at the next open while closed
    int m_rThreshold = 0;
    bool m_deliveryQueued = false;
    bool m_inputTaken = false;
    bool m_closing = false;
    PortWriter m_writer {m_settings};
    std::unique_ptr<PortReader> m_reader; // while open
};

} // namespace orvessa
