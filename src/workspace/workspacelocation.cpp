/*
 * Decides where the workspace lives and where outside files are looked for.
 * ChooseWorkspaceLocation tries an explicitly chosen folder, then the executable's folder when it
 * is writable and not under /usr, then the user data folder; the writability test can be injected.
 * LookupPlaces builds ordered, de-duplicated candidate paths, and FirstExistingFile picks the
 * first that exists.
 */
#include "workspacelocation.h"

#include "folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace trellim {

namespace {

QString Cleaned(const QString& path)
{
    return WithNativeSeparators(QDir::cleanPath(path));
}

// /usr holds what the package manager installed: a tool started from there
// keeps its workspace elsewhere, even when it could write there (root).
bool IsUnderSystemPrefix(const QString& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder)
    return false;
#else
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Matches /usr itself or paths below it; "/usrlocal" is not matched.
    return path == u"/usr" || path.startsWith(QStringLiteral("/usr/"));
#endif
}

} // namespace

bool FolderIsWritable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

WorkspaceLocation ChooseWorkspaceLocation(const QString& exeFolder, const QString& chosenFolder,
                                          const QString& userDataFolder, const FolderWritableCheck& writable)
{
    if (!chosenFolder.isEmpty())
        return {Cleaned(QFileInfo(chosenFolder).absoluteFilePath()), WorkspacePlace::Chosen};
    if (!IsUnderSystemPrefix(exeFolder) && writable(exeFolder))
        return {Cleaned(exeFolder), WorkspacePlace::ExeFolder};
    return {Cleaned(userDataFolder), WorkspacePlace::UserData};
}

QString UserDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QStringList LookupPlaces(const QString& exeFolder, const QString& workspaceFolder, const QString& relativePath)
{
    QStringList places;
    for (const QString& folder : {exeFolder, workspaceFolder}) {
        if (folder.isEmpty())
            continue;
        const QString place = JoinPath(folder, WithNativeSeparators(relativePath));
        // Duplicates are detected by text, so the same folder written two different ways gives two
        // entries.
        if (!places.contains(place))
            places << place;
    }
    return places;
}

QString FirstExistingFile(const QStringList& places)
{
    for (const QString& place : places) {
        if (QFileInfo(place).isFile())
            return place;
    }
    // When places is empty, value(0) returns an empty string.
    return places.value(0);
}

} // namespace trellim
