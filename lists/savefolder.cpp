/*
 * Decides where List2 is saved, in two steps. The machine is asked first, and its answers are
 * gathered in a SaveFolderFacts; the choice is then made from those facts alone, without touching
 * the disk. Creating the chosen folder is a separate call.
 */
#include "lists/savefolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvessa {

namespace {

QStringList systemProgramFolders()
{
    QStringList folders {QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/sbin"),
                         QStringLiteral("/sbin"), QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/local/sbin"),
                         QStringLiteral("/usr/games"), QStringLiteral("/usr/local/games")};
#ifdef ORVESSA_INSTALL_BINDIR
    folders << QStringLiteral(ORVESSA_INSTALL_BINDIR);
#endif
    return folders;
}

QString canonical(const QString &folder)
{
    // canonicalFilePath() resolves symbolic links, so where /bin links to /usr/bin both compare
    // equal; it is empty for a path that does not exist, and then only the spelling is tidied.
    const QString path = QFileInfo(folder).canonicalFilePath();
    return path.isEmpty() ? QDir::cleanPath(folder) : path;
}

} // namespace

SaveFolderChoice chooseSaveFolder(const SaveFolderFacts &facts)
{
    if (facts.option && !facts.option->isEmpty())
        return {*facts.option, SaveFolderChoice::Reason::Option};
    if (facts.programFolderUsable)
        return {facts.programFolder, SaveFolderChoice::Reason::ProgramFolder};
    return {QDir(facts.documentsFolder).filePath(QStringLiteral("Orvessa")), SaveFolderChoice::Reason::PerUser};
}

bool isUsableProgramFolder(const QString &folder)
{
    const QString path = canonical(folder);
    // Only the folder itself is compared, not those below it. The writable test further down
    // cannot replace this one, since it passes for root.
    for (const QString &system : systemProgramFolders())
        if (canonical(system) == path)
            return false;
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

SaveFolderFacts systemSaveFolderFacts(const QString &programFolder, const std::optional<QString> &option)
{
    SaveFolderFacts facts;
    facts.programFolder = programFolder;
    facts.programFolderUsable = isUsableProgramFolder(programFolder);
    // Resolved against the working directory at this moment, so a later change of directory does
    // not move it: "../out" given in /home/app means /home/out. An empty option counts as none.
    if (option && !option->isEmpty())
        facts.option = QDir::cleanPath(QDir::current().absoluteFilePath(*option));
    facts.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation() gives an empty string when it cannot determine the folder.
    if (facts.documentsFolder.isEmpty())
        facts.documentsFolder = QDir::home().filePath(QStringLiteral("Documents"));
    return facts;
}

Result<Done, QString> makeSaveFolder(const QString &folder)
{
    // Whatever stands there already, the save itself tells what is wrong with it.
    if (QFileInfo::exists(folder) || QDir().mkpath(folder))
        return {};
    return Failure<QString>{QStringLiteral("List2 could not be saved to %1: the folder cannot be created.")
        .arg(QDir::toNativeSeparators(folder))};
}

} // namespace orvessa
