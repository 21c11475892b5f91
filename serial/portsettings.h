#pragma once

#include "common/result.h"
#include "serial/linesettings.h"

class QSerialPort;

namespace orvessa {

// The line settings on a QSerialPort.

// Sets what an opening applies: the baud rate with 8N1, no flow control.
// DTR and RTS keep the device's defaults: a pseudo-terminal refuses both.
void setPlainSettings(QSerialPort &port, int32_t baud);
// Sets the settings on an open port, each checked; on a refusal says which.
Status applyLineSettings(QSerialPort &port, const LineSettings &settings);
// The settings an open port reports.
LineSettings reportedLineSettings(const QSerialPort &port);

} // namespace orvessa
