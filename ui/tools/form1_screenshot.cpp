// Renders the main window as it stands after start-up into a PNG file.

#include "ui/fonts.h"
#include "serial/fakecommcontrol.h"
#include "ui/program.h"
#include "ui/widgetviews.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: form1_screenshot <output.png>\n");
        return 2;
    }
    orvessa::installFontSubstitutions();
    orvessa::SteadyCounterClock clock;
    orvessa::FakeCommControl comm;
    orvessa::MessageBoxFeedback feedback;
    orvessa::Program program(comm, clock, feedback, QCoreApplication::applicationDirPath());
    orvessa::Form1 &form1 = program.form1;
    form1.show();
    QApplication::processEvents();
    if (!form1.grab().save(args.at(1), "PNG")) {
        std::fprintf(stderr, "form1_screenshot: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
