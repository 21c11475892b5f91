/*
 * Translates between LineSettings and the settings of a QSerialPort, in both directions.
 * applyLineSettings() sends the values to the port and turns the first refusal into a readable
 * failure, and reportedLineSettings() reads back what the port object holds. The small converters
 * pair up, so a value with its own case survives the round trip.
 */
#include "serial/portsettings.h"

#include <QSerialPort>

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
    // Any letter without a case means no parity, so it comes back from fromQtParity() as 'N'.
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

} // namespace

// This also turns flow control off, which applyLineSettings() leaves as it finds it.
void setPlainSettings(QSerialPort &port, int32_t baud)
{
    port.setBaudRate(baud);
    port.setParity(QSerialPort::NoParity);
    port.setDataBits(QSerialPort::Data8);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
}

// Stops at the first refusal; the settings made before it stay in force, so a failure can leave
// the port partly changed.
Status applyLineSettings(QSerialPort &port, const LineSettings &s)
{
    // The error text is read right after the failed call, before another call on the port can
    // replace it.
    const auto refused = [&port](const std::string &what) {
        return Failure{"the port refuses " + what + " (" + port.errorString().toStdString() + ")"};
    };
    if (!port.setBaudRate(s.baud))
        return refused("the baud rate " + std::to_string(s.baud));
    // The enum's values are the bit counts themselves, so 7 becomes Data7 without a switch.
    if (!port.setDataBits(QSerialPort::DataBits(s.dataBits)))
        return refused(std::to_string(s.dataBits) + " data bits");
    if (!port.setParity(toQtParity(s.parity)))
        return refused(std::string("parity ") + s.parity);
    if (!port.setStopBits(toQtStopBits(s.stopBits)))
        return refused(std::string(stopBitsText(s.stopBits)) + " stop bits");
    return {};
}

LineSettings reportedLineSettings(const QSerialPort &port)
{
    LineSettings reported;
    reported.baud = port.baudRate();
    reported.parity = fromQtParity(port.parity());
    reported.dataBits = int(port.dataBits());
    reported.stopBits = fromQtStopBits(port.stopBits());
    return reported;
}

} // namespace orvessa
