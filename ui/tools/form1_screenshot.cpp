// Renders the main window as it stands after start-up into a PNG file.

#include "ui/fonts.h"
#include "ui/form1.h"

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
    orvessa::Form1 form1;
    form1.show();
    QApplication::processEvents();
    if (!form1.grab().save(args.at(1), "PNG")) {
        std::fprintf(stderr, "form1_screenshot: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
