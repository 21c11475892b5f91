#include "lists/savefolder.h"
#include "ui/fonts.h"
#include "ui/program.h"
#include "ui/programoptions.h"
#include "ui/quitsignals.h"
#include "ui/widgetviews.h"

#include <QApplication>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

QString saveFolderFor(const orvessa::ProgramOptions &options)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    return orvessa::chooseSaveFolder(orvessa::systemSaveFolderFacts(programFolder, options.saveDir)).folder;
}

int refuse(const QString &why)
{
    std::fprintf(stderr, "orvessa: %s\n%s", qPrintable(why), qPrintable(orvessa::usageText()));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // Orvessa's own options are read before the application object, which
    // needs a display: --help answers without one.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const orvessa::ProgramOptions options = orvessa::readProgramOptions(arguments);
    if (!options.error.isEmpty())
        return refuse(options.error);

    if (options.help) {
        const QCoreApplication core(argc, argv);
        orvessa::SystemParts system(options.ports);
        system.ports.refresh();
        std::fputs(qPrintable(orvessa::helpText(system.ports, saveFolderFor(options))), stdout);
        return 0;
    }

    // The DBC files are read before any window: one that cannot be read is
    // a mistake on the command line; what the others get wrong is said and
    // the rest of them used.
    orvessa::DbcDatabase signalDatabase;
    const orvessa::SignalFilesLoad signalFiles = orvessa::loadSignalFiles(options.dbcFiles, signalDatabase);
    if (!signalFiles.refusal.isEmpty())
        return refuse(signalFiles.refusal);
    for (const QString &problem : signalFiles.problems)
        std::fprintf(stderr, "orvessa: %s\n", qPrintable(problem));

    // The rest goes to Qt, which takes its own options; anything left is a mistake.
    std::vector<QByteArray> rest {QByteArray(argv[0])};
    for (const QString &argument : options.rest)
        rest.push_back(argument.toLocal8Bit());
    std::vector<char *> restArgv;
    for (QByteArray &argument : rest)
        restArgv.push_back(argument.data());
    restArgv.push_back(nullptr);
    int restArgc = int(rest.size());

    QApplication app(restArgc, restArgv.data());
    QApplication::setApplicationName("Orvessa");
    if (QApplication::arguments().size() > 1)
        return refuse(QStringLiteral("unknown argument \"%1\"").arg(QApplication::arguments().at(1)));
    orvessa::installFontSubstitutions();

    // A kill, Ctrl-C or a logout ends the program as Exit does: closing the
    // window closes the port, and the program's end lets a save finish. The
    // quit also ends a message box that may be waiting for a click. Made
    // first and gone last, so a second signal while the program takes itself
    // down (a save finishing) is caught and changes nothing.
    orvessa::Program *running = nullptr;
    bool quitting = false;
    const orvessa::QuitSignals quitSignals([&running, &quitting](int) {
        if (!running || std::exchange(quitting, true))
            return;
        running->form1.close();
        QCoreApplication::quit();
    });

    orvessa::SystemParts system(options.ports);
    orvessa::MessageBoxFeedback feedback;
    // The lists keep what they receive on disk, in the user's cache folder.
    orvessa::Program program({system.comm, system.ports, system.clock, feedback, saveFolderFor(options),
                              orvessa::SpillSpace(orvessa::SpillSpace::userCacheFolder())});
    program.signalDatabase = std::move(signalDatabase);
    program.signalFilesLoaded();
    running = &program;
    program.form1.show();
    if (!signalFiles.problems.isEmpty())
        feedback.messageBox(orvessa::signalProblemsText(signalFiles.problems).toStdString());
    const int status = app.exec();
    running = nullptr;
    return status;
}
