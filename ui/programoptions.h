#pragma once

#include "serial/portdevices.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvessa {

// What the command line asks for.
struct ProgramOptions {
    PortOverrides ports;            // --port N=DEVICE, the last one for a port wins
    std::optional<QString> saveDir; // --save-dir DIR, as given
    bool help = false;              // --help, -h
    QStringList rest;               // arguments that are not Orvessa's, left to Qt
    QString error;                  // set: an option of Orvessa's cannot be read
};

// Reads the arguments after the program's name.
ProgramOptions readProgramOptions(const QStringList &arguments);

// The options, one a line.
QString usageText();

// --help: the options, then the device behind each of COM1 to COM16 and the
// folder Save List2 writes into.
QString helpText(const PortDevices &ports, const QString &saveFolder);

} // namespace orvessa
