/*
 * Checks how the folder for saved lists is picked, in the steps the program needs: gathering facts
 * about the system, choosing from them, and creating the folder when a save needs it. The choice
 * is tested on made-up facts without touching the disk. The other tests use real temporary
 * folders, a mount where permitted and a redirected home, and put the environment, mounts and
 * modes back before comparing results.
 */
#include "lists/savefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

using namespace orvessa;

// Lets the enum travel through the test table's columns and QFETCH; the macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(SaveFolderChoice::Reason)

// Where Save List2 writes: the option, the program's folder where the user
// may write it, else the user's own folder.
class TstSaveFolder : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void usableProgramFolder_data();
    void usableProgramFolder();
    void documentsFolderFollowsXdg();
    void missingFolderIsMadeAtTheSave();
};

void TstSaveFolder::choice_data()
{
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<SaveFolderChoice::Reason>("reason");
    using R = SaveFolderChoice::Reason;
    QTest::addRow("writable program folder, as before") << true << "" << "/opt/orvessa-copy" << R::ProgramFolder;
    // The user's documents folder is not used directly: a folder of the program's own is added
    // below it.
    QTest::addRow("read-only or system program folder: the user's documents")
        << false << "" << "/home/ana/Dokumente/Orvessa" << R::PerUser;
    // A folder given as an option is taken exactly as it is, with no subfolder added.
    QTest::addRow("option wins over a writable program folder")
        << true << "/srv/captures" << "/srv/captures" << R::Option;
    QTest::addRow("option wins over the user's folder") << false << "/srv/captures" << "/srv/captures" << R::Option;
}

void TstSaveFolder::choice()
{
    QFETCH(bool, usable);
    QFETCH(QString, option);
    QFETCH(QString, folder);
    QFETCH(SaveFolderChoice::Reason, reason);
    SaveFolderFacts facts;
    facts.programFolder = "/opt/orvessa-copy";
    facts.programFolderUsable = usable;
    // An empty cell in the table means no option was given, so the optional stays unset instead of
    // holding an empty path.
    if (!option.isEmpty())
        facts.option = option;
    facts.documentsFolder = "/home/ana/Dokumente";
    const SaveFolderChoice choice = chooseSaveFolder(facts);
    QCOMPARE(choice.folder, folder);
    QCOMPARE(choice.reason, reason);
}

// `kind` is either a word that the test turns into a prepared folder or a path that is used as it
// stands.
void TstSaveFolder::usableProgramFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("usable");
    QTest::addRow("writable folder (build tree, portable copy)") << "writable" << true;
    QTest::addRow("read-only filesystem, root included") << "read-only" << false;
    QTest::addRow("system folder for programs, even for root") << "/usr/bin" << false;
    QTest::addRow("the same through a link") << "/bin" << false;
    QTest::addRow("no folder at all") << "missing" << false;
}

void TstSaveFolder::usableProgramFolder()
{
    QFETCH(QString, kind);
    QFETCH(bool, usable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder = kind;
    bool mounted = false;
    if (kind == "writable") {
        folder = dir.path();
    } else if (kind == "missing") {
        folder = dir.filePath("gone");
    } else if (kind == "read-only") {
        folder = dir.path();
        // File modes do not stop root; a read-only filesystem does.
        mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_RDONLY, "size=16k") == 0;
        // Root without the right to mount, as in many containers, has no way to get a folder it
        // cannot write to, so the row is skipped.
        if (!mounted && ::geteuid() == 0)
            QSKIP("cannot mount a small read-only filesystem here");
        // An ordinary user usually may not mount, but for them removing the write permission has
        // the same effect.
        if (!mounted)
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    // The answer is kept and compared only after the cleanup, since a failing QCOMPARE would
    // return with the filesystem still mounted.
    const bool result = isUsableProgramFolder(folder);
    if (mounted)
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    else if (kind == "read-only")
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(result, usable);
}

void TstSaveFolder::documentsFolderFollowsXdg()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Both variables point into the temporary home, so the real user's settings have no influence.
    // "Papiere" differs from the usual default name, which shows that user-dirs.dirs was really
    // read.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    QVERIFY(QDir(home.path()).mkpath(".config"));
    QFile dirs(home.filePath(".config/user-dirs.dirs"));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n");
    dirs.close();
    QVERIFY(QDir(home.path()).mkpath("Papiere"));

    // Both sets of facts are gathered while the environment is redirected; the checks wait until
    // it has been restored.
    const SaveFolderFacts facts = systemSaveFolderFacts(home.path(), std::nullopt);
    const SaveFolderFacts given = systemSaveFolderFacts(home.path(), QString("captures/../today"));
    qputenv("HOME", oldHome);
    // qgetenv gives a null array for a variable that was not set. Such a variable is removed
    // again, because setting it to empty would not be the same.
    oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);

    QCOMPARE(facts.documentsFolder, home.filePath("Papiere"));
    QVERIFY(facts.programFolderUsable);
    QVERIFY(!facts.option);
    // A relative --save-dir is taken from the folder the program was started in.
    QCOMPARE(*given.option, QDir::current().filePath("today"));
}

void TstSaveFolder::missingFolderIsMadeAtTheSave()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString perUser = dir.filePath("Documents/Orvessa");
    // Neither "Documents" nor the folder below it exists yet, so both levels have to be made in
    // one call.
    QVERIFY(makeSaveFolder(perUser).ok());
    QVERIFY(QFileInfo(perUser).isDir());
    QVERIFY(makeSaveFolder(perUser).ok()); // there already

    // Below a plain file nothing can be made, root included.
    QFile blocker(dir.filePath("plain"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Result<Done, QString> made = makeSaveFolder(dir.filePath("plain/Orvessa"));
    QVERIFY(!made.ok());
    QCOMPARE(made.error(), "List2 could not be saved to " + dir.filePath("plain/Orvessa") + ": the folder cannot be created.");
}

QTEST_GUILESS_MAIN(TstSaveFolder)
#include "tst_savefolder.moc"
