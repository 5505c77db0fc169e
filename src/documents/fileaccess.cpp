/*
 * Reads a whole regular file into memory under a byte cap, and tells whether a path holds nothing
 * at all. Both functions start from QFileInfo, whose exists() follows links, so a link to nothing
 * fails exists() and is told apart by isSymLink(). ReadRegularFile refuses what it cannot read
 * before opening anything, then checks the size twice: once as reported and once as actually read.
 * Every failure leaves as trellim::Error with a sentence naming the path, its sizes written by
 * SizeText.
 */
#include "fileaccess.h"

#include "error.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace trellim {

namespace {

// Whole mebibytes read as MiB, anything else as an exact count: 2097152 gives "2 MiB", 1572864
// gives "1572864 bytes".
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
    // A link to nothing fails exists() because exists() follows it; isSymLink() keeps such a link
    // counted as something.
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
        throw Error(
            QStringLiteral("Cannot open file \"%1\": it is not a regular file (a device, FIFO or socket).").arg(path));
    const auto tooLarge = [&](qint64 size) {
        return Error(QStringLiteral("The file \"%1\" is too large for this tool: it holds %2, more than %3.")
                         .arg(path, SizeText(size), SizeText(maxBytes)));
    };
    if (info.size() > maxBytes)
        throw tooLarge(info.size());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    // QIODevice::read(n) reserves n bytes up front, so ask for the size seen
    // plus one: the extra byte tells a file that grew since it was looked at,
    // which is then read on in pieces, still bounded by maxBytes.
    const auto fail = [&] {
        return Error(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    };
    QByteArray bytes = file.read(info.size() + 1);
    if (file.error() != QFileDevice::NoError)
        throw fail();
    if (bytes.size() > info.size()) {
        constexpr qint64 kPiece = 64 * 1024;
        // Each piece is sized so the total never passes maxBytes + 1, enough to tell that the file
        // exceeds the cap without reading further: with maxBytes 100 and 90 bytes read, the next
        // read asks for at most 11.
        while (bytes.size() <= maxBytes) {
            const QByteArray piece = file.read(std::min(kPiece, maxBytes + 1 - bytes.size()));
            if (file.error() != QFileDevice::NoError)
                throw fail();
            // An empty piece without an error is the end of the file.
            if (piece.isEmpty())
                break;
            bytes += piece;
        }
    }
    if (bytes.size() > maxBytes)
        throw tooLarge(bytes.size());
    return bytes;
}

} // namespace trellim
