#pragma once

#include "common/result.h"

#include <QString>

#include <optional>

namespace orvessa {

// What the choice of the save folder depends on.
struct SaveFolderFacts {
    QString programFolder;           // the folder of the running program
    bool programFolderUsable = true; // this user may write there, and it is no system folder for programs
    std::optional<QString> option;   // --save-dir, made absolute
    QString documentsFolder;         // the user's documents folder (XDG_DOCUMENTS_DIR)
};

// Where Save List2 writes, and why there.
struct SaveFolderChoice {
    enum class Reason { Option, ProgramFolder, PerUser };
    QString folder;
    Reason reason = Reason::ProgramFolder;
    bool operator==(const SaveFolderChoice &) const = default;
};

// The folder named by --save-dir; else the program's folder where the user
// may write it (a build tree, a portable copy); else a folder of the user's
// own, "Orvessa" in the documents folder. An installed program's folder is
// never the user's to fill, even where it is writable (root).
SaveFolderChoice chooseSaveFolder(const SaveFolderFacts &facts);

// The facts of this machine for the program in programFolder.
SaveFolderFacts systemSaveFolderFacts(const QString &programFolder, const std::optional<QString> &option);

// Whether this user may create files in folder and it is not one of the
// system's folders for programs (/usr/bin and its like, or the folder this
// build installs into).
bool isUsableProgramFolder(const QString &folder);

// Creates folder with its parents where nothing stands under its name; on
// failure the text the user is shown.
Result<Done, QString> makeSaveFolder(const QString &folder);

} // namespace orvessa
