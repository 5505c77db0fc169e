#include "folderaccess.h"

#include <QFileInfo>

namespace trellim {

std::optional<QString> ProjectFolderUnreadable(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return std::nullopt;
    // Listing a folder needs its read right and opening a file in it the
    // right to search it, which Windows folders do not show as "executable".
    bool searchable = true;
#ifndef Q_OS_WIN
    searchable = info.isExecutable();
#endif
    if (info.isReadable() && searchable)
        return std::nullopt;
    return QStringLiteral("cannot read the project folder: permission denied");
}

} // namespace trellim
