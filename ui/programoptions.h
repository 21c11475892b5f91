#pragma once

#include "dbc/dbcdatabase.h"
#include "serial/portdevices.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvessa {

// What the command line asks for.
struct ProgramOptions {
    PortOverrides ports;            // --port N=DEVICE, the last one for a port wins
    std::optional<QString> saveDir; // --save-dir DIR, as given
    QStringList dbcFiles;           // --dbc FILE, repeatable, in the order given
    bool help = false;              // --help, -h
    QStringList rest;               // arguments that are not Orvessa's, left to Qt
    QString error;                  // set: an option of Orvessa's cannot be read
};

// Reads the arguments after the program's name.
ProgramOptions readProgramOptions(const QStringList &arguments);

// Reads the files of --dbc into the database in their order. A file that
// cannot be read at all gives the refusal; what the files that were read
// got wrong, and the messages a later file took over, are the problems.
struct SignalFilesLoad {
    QString refusal;
    QStringList problems;
};
SignalFilesLoad loadSignalFiles(const QStringList &files, DbcDatabase &database);

// The problems for a message box at start: the first few, and how many more
// standard error holds.
QString signalProblemsText(const QStringList &problems);

// The options, one a line.
QString usageText();

// --help: the options, then the device behind each of COM1 to COM16 and the
// folder Save List2 writes into.
QString helpText(const PortDevices &ports, const QString &saveFolder);

} // namespace orvessa
