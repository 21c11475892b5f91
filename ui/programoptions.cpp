/*
 * Turns the command line into a ProgramOptions value and words the texts around it: usage, help
 * and the problems found in DBC files. Reading neither prints nor exits: the first option that
 * cannot be read puts a sentence into error and ends the loop, and unknown arguments are collected
 * in rest. loadSignalFiles() takes a list of file names and sorts what the database reports into
 * one refusal and a list of problems.
 */
#include "ui/programoptions.h"

#include "common/portnumbers.h"

#include <QDir>
#include <QFile>

namespace orvessa {

namespace {

// "3=/dev/ttyUSB0" into the overrides; false when it is no such pair.
bool readPortMapping(const QString &text, PortOverrides &ports)
{
    // Only the first equals sign divides the pair, so a device name may hold more of them. One at
    // either end would leave the number or the device empty, and is refused.
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals <= 0 || equals == text.size() - 1)
        return false;
    bool number = false;
    const int port = text.left(equals).trimmed().toInt(&number);
    // The range is checked before the overrides are touched, so a refused pair leaves them as they
    // were.
    if (!number || port < 1 || port > kPortCount)
        return false;
    ports[port] = text.mid(equals + 1).toStdString();
    return true;
}

} // namespace

ProgramOptions readProgramOptions(const QStringList &arguments)
{
    ProgramOptions options;
    for (qsizetype i = 0; i < arguments.size() && options.error.isEmpty(); ++i) {
        const QString &argument = arguments[i];
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // Both spellings are accepted. "--port=3=/dev/ttyUSB0" is cut at its first equals sign
        // into the name "--port" and the value "3=/dev/ttyUSB0"; for "--port 3=/dev/ttyUSB0" the
        // name is the whole first argument and the value is the next one.
        const QString name = argument.startsWith(QLatin1String("--")) && equals > 0 ? argument.left(equals) : argument;
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            options.help = true;
            continue;
        }
        if (name != QLatin1String("--port") && name != QLatin1String("--save-dir") && name != QLatin1String("--dbc")) {
            options.rest << argument;
            continue;
        }
        QString value;
        // A name shorter than the argument means the value came with it. Otherwise the next
        // argument is taken whatever it looks like, even with leading dashes, and ++i keeps the
        // loop from reading it again as an option.
        if (name.size() < argument.size())
            value = argument.mid(name.size() + 1);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else {
            options.error = name + QLatin1String(" needs a value");
            break;
        }
        if (name == QLatin1String("--dbc")) {
            if (value.isEmpty())
                options.error = QStringLiteral("--dbc needs a file");
            else
                options.dbcFiles << value;
        } else if (name == QLatin1String("--save-dir")) {
            if (value.isEmpty())
                options.error = QStringLiteral("--save-dir needs a folder");
            else
                options.saveDir = value;
        } else if (!readPortMapping(value, options.ports)) {
            options.error = QStringLiteral("--port needs N=DEVICE with N from 1 to %1, not \"%2\"")
                                .arg(kPortCount)
                                .arg(value);
        }
    }
    return options;
}

SignalFilesLoad loadSignalFiles(const QStringList &files, DbcDatabase &database)
{
    SignalFilesLoad load;
    for (const QString &file : files) {
        const DbcFileReport &report = database.addFile(QFile::encodeName(file).toStdString());
        for (const DbcError &error : report.errors) {
            const QString text = QString::fromStdString(error.text());
            if (error.line == 0 && load.refusal.isEmpty())
                load.refusal = text;
            else
                load.problems << text;
        }
        for (const std::string &replacement : report.replacements)
            load.problems << QString::fromStdString(report.file + ": " + replacement);
    }
    return load;
}

QString signalProblemsText(const QStringList &problems)
{
    constexpr int kShown = 10;
    QString text = QStringLiteral("The DBC files were read with these problems; what could be read is used.\n\n");
    text += problems.mid(0, kShown).join(QLatin1Char('\n'));
    // With 13 problems, 10 are listed and the last line speaks of 3 more.
    if (problems.size() > kShown)
        text += QStringLiteral("\n\n... and %1 more, all of them on standard error.").arg(problems.size() - kShown);
    return text;
}

QString usageText()
{
    return QStringLiteral(
        "usage: orvessa [options]\n"
        "  --port N=DEVICE   COM N stands for DEVICE, for example --port 1=/dev/ttyUSB0;\n"
        "                    N from 1 to 16, repeatable; wins over ORVESSA_COM<N>\n"
        "  --save-dir DIR    Save List2 writes into DIR (made when missing)\n"
        "  --dbc FILE        read the messages and signals of a DBC file; repeatable,\n"
        "                    a later file wins for an identifier both describe\n"
        "  -h, --help        show this text, the device of each port and the save folder, then exit\n");
}

QString helpText(const PortDevices &ports, const QString &saveFolder)
{
    QString text = usageText();
    text += QStringLiteral("\nThe ports, as they stand now (converters first, then UARTs):\n");
    // Four spaces follow a one-digit number and three a two-digit one, so the descriptions after
    // COM9 and COM10 start in the same column.
    for (int port = 1; port <= kPortCount; ++port)
        text += QStringLiteral("  COM%1%2%3\n")
                    .arg(port)
                    .arg(QString(port < 10 ? 4 : 3, QLatin1Char(' ')))
                    .arg(QString::fromStdString(ports.description(port)));
    // Devices listed under port 0 have no COM number, so the loop above did not reach them.
    for (const auto &[port, device] : ports.present())
        if (port == 0)
            text += QStringLiteral("  (no port)  %1\n").arg(QString::fromStdString(describeDevice(device)));
    text += QStringLiteral("\nSave List2 writes into %1\n").arg(QDir::toNativeSeparators(saveFolder));
    return text;
}

} // namespace orvessa
