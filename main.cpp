#include "common/counterclock.h"
#include "serial/serialportcomm.h"
#include "ui/fonts.h"
#include "ui/program.h"
#include "ui/widgetviews.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvessa");
    orvessa::installFontSubstitutions();

    orvessa::SteadyCounterClock clock;
    orvessa::SerialPortComm comm;
    orvessa::MessageBoxFeedback feedback;
    // The lists keep what they receive on disk, in the user's cache folder.
    const orvessa::SpillSpace listSpace(orvessa::SpillSpace::userCacheFolder());
    orvessa::Program program(comm, clock, feedback, QCoreApplication::applicationDirPath(), listSpace);
    program.form1.show();
    return app.exec();
}
