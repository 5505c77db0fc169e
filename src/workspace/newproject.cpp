#include "newproject.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace trellim {

bool IsProjectFolderName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(u'/') || name.contains(u'\\') || QDir::isAbsolutePath(name))
        return false;
#ifdef Q_OS_WIN
    // "C:x" names a folder relative to another drive's current folder.
    if (name.contains(u':'))
        return false;
#endif
    return true;
}

std::optional<QString> CreateFolderOrReason(const QString& path)
{
#ifdef Q_OS_WIN
    const std::filesystem::path native(path.toStdWString());
#else
    const std::filesystem::path native(QFile::encodeName(path).toStdString());
#endif
    std::error_code error;
    if (std::filesystem::create_directory(native, error))
        return std::nullopt;
    if (!error)
        return QStringLiteral("A folder of that name already exists.");
    return QString::fromLocal8Bit(error.message());
}

} // namespace trellim
