#include "fileaccess.h"

#include "error.h"

#include <QFile>
#include <QFileInfo>

namespace trellim {

namespace {

QString SizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

bool NothingAt(const QString& path)
{
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
}

QByteArray ReadRegularFile(const QString& path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        throw Error(info.isSymLink() ? QStringLiteral("Cannot open file \"%1\": it is a link to nothing.").arg(path)
                                     : QStringLiteral("Cannot open file \"%1\": it does not exist.").arg(path));
    }
    if (info.isDir())
        throw Error(QStringLiteral("Cannot open file \"%1\": it is a folder.").arg(path));
    if (!info.isFile())
        throw Error(QStringLiteral("Cannot open file \"%1\": it is not a regular file (a device, FIFO or socket).").arg(path));
    const auto tooLarge = [&](qint64 size) {
        return Error(QStringLiteral("The file \"%1\" is too large for this tool: it holds %2, more than %3.")
                         .arg(path, SizeText(size), SizeText(maxBytes)));
    };
    if (info.size() > maxBytes)
        throw tooLarge(info.size());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    // Read one byte past the limit: a file that grew since it was looked at
    // is still bounded.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    if (bytes.size() > maxBytes)
        throw tooLarge(bytes.size());
    return bytes;
}

} // namespace trellim
