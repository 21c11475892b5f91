// Writes the window icon as PNG files for the desktop's icon theme:
// icon_files <folder> <size>... makes <folder>/<size>x<size>/orvessa.png.

#include "ui/windowicon.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: icon_files <folder> <size>...\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        const QString sub = QStringLiteral("%1x%1").arg(size);
        if (size <= 0 || !folder.mkpath(sub)
            || !orvessa::orvessaIconImage(size).save(folder.filePath(sub + QStringLiteral("/orvessa.png")), "PNG")) {
            std::fprintf(stderr, "icon_files: cannot write the %s icon into %s\n", argv[i], argv[1]);
            return 1;
        }
    }
    return 0;
}
