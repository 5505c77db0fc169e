/*
 * Checks and creates folders through QDir and std::filesystem, and builds paths with the
 * platform's separator. ForceFoldersOrReason goes through std::filesystem to get the system's
 * error code, which QDir's calls do not report, and turns it into lower-case words fit for the
 * middle of a sentence.
 */
#include "folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace trellim {

namespace {

// A wide string on Windows; elsewhere the bytes QFile::encodeName gives for the file system.
std::filesystem::path NativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// "Permission denied" as the middle of a sentence: "permission denied".
QString ReasonInWords(const std::error_code& error)
{
    QString reason = QString::fromLocal8Bit(error.message()).trimmed();
    while (reason.endsWith(u'.'))
        reason.chop(1);
    // "Permission denied." becomes "permission denied"; a word like "IO" stays as it is, since its
    // second letter is not lower case.
    if (reason.size() > 1 && reason[0].isUpper() && reason[1].isLower())
        reason[0] = reason[0].toLower();
    return reason;
}

} // namespace

bool FolderExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

bool ForceFolders(const QString& path)
{
    if (path.isEmpty())
        return false;
    // The check afterwards makes a file of that name count as failure.
    return QDir().mkpath(path) && FolderExists(path);
}

std::optional<QString> ForceFoldersOrReason(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("no folder named");
    std::error_code error;
    // Its result is not used: the folder existing afterwards is what counts, so a folder already
    // there is success.
    std::filesystem::create_directories(NativePath(path), error);
    if (FolderExists(path))
        return std::nullopt;
    // A file of that name is no error to create_directories.
    return error ? ReasonInWords(error) : ReasonInWords(std::make_error_code(std::errc::not_a_directory));
}

bool CreateFolder(const QString& path)
{
    return !path.isEmpty() && QDir().mkdir(path);
}

QChar PathSeparator()
{
    return QDir::separator();
}

QString JoinPath(const QString& folder, const QString& name)
{
    // The folder is used as given: one ending in a separator gives two in a row.
    return folder + PathSeparator() + name;
}

QString WithNativeSeparators(const QString& path)
{
    QString result = path;
    const QChar separator = PathSeparator();
    for (QChar& c : result) {
        if (c == u'\\' || c == u'/')
            c = separator;
    }
    return result;
}

} // namespace trellim
