#pragma once

#include "common/commcontrol.h"
#include "serial/linesettings.h"
#include "serial/portdevices.h"
#include "serial/readpacer.h"

#include <QObject>
#include <QSerialPort>

namespace orvessa {

// The program's serial port over QSerialPort, on the thread that owns it.
// Port numbers stand for the devices that ports names; without one given,
// for those the system offers.
class SerialPortComm : public QObject, public CommControl {
    Q_OBJECT
public:
    explicit SerialPortComm(QObject *parent = nullptr);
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

    int commEvent() const override { return kEvReceive; }
    std::string input() override;
    bool output(std::string_view text) override;

private:
    void setUpPort();
    void deliver();
    void deliverQueued();
    void queueDelivery();
    void onPortError(QSerialPort::SerialPortError error);
    Status applyToOpenPort(const LineSettings &settings);
    std::string portLabel() const;
    std::string openFailure() const;
    std::string lossReason() const;

    PortDevices m_ownPorts;
    PortDevices &m_ports;
    QSerialPort m_port;
    ReadPacer m_pacer{m_port};
    int m_commPort = 1;
    std::string m_devicePath; // of the latest opening
    LineSettings m_settings; // applied at the next open while closed
    int m_rThreshold = 0;
    bool m_deliveryQueued = false;
    bool m_inputTaken = false;
};

} // namespace orvessa
