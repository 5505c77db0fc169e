#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace trellim {

// Where the workspace (MASTER, PROJECTS and the settings file) lives.
enum class WorkspacePlace {
    ExeFolder, // next to the executable: the portable folder
    UserData,  // the user's data folder, for an installed tool
    Chosen,    // named on the command line
};

struct WorkspaceLocation {
    QString Folder;
    WorkspacePlace Place = WorkspacePlace::ExeFolder;
};

using FolderWritableCheck = std::function<bool(const QString& folder)>;

// True when the current user may create files in the folder.
bool FolderIsWritable(const QString& folder);

// The workspace folder for an executable in exeFolder: chosenFolder when one
// is given; else exeFolder itself when it is writable and not under /usr
// (an installed tool never writes there, not even as root); else
// userDataFolder. Paths are returned cleaned, with native separators.
WorkspaceLocation ChooseWorkspaceLocation(const QString& exeFolder, const QString& chosenFolder,
                                          const QString& userDataFolder,
                                          const FolderWritableCheck& writable = FolderIsWritable);

// The user's data folder of this application (~/.local/share/Trellim on
// Linux); needs the application name set.
QString UserDataFolder();

// Where a file the tool needs but does not make (the updater, the firmware)
// is looked for, in order: relativePath under exeFolder, then under
// workspaceFolder; one entry when both are the same folder.
QStringList LookupPlaces(const QString& exeFolder, const QString& workspaceFolder, const QString& relativePath);

// The first of places that names an existing file; the first place when none does.
QString FirstExistingFile(const QStringList& places);

} // namespace trellim
