#include "savefile.h"

#include "error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace trellim {

namespace {

// The new file is a fresh one renamed into place: give it what an in-place
// write would have kept of the replaced file. On POSIX systems that is its
// owner and group, where this process may set them (root may set any; others
// their own groups), then its permission bits, set on the open file before it
// takes the old one's place. Returns false when the replaced file's mode is
// left for after the commit.
bool KeepOwnerAndMode(QSaveFile& file, const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat replaced {};
    const int descriptor = file.handle();
    if (descriptor < 0 || ::stat(QFile::encodeName(path).constData(), &replaced) != 0)
        return false;
    if (::fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0
        && ::fchown(descriptor, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
        // Neither the owner nor the group may be set: the file stays this process's.
    }
    // After the owner: changing it clears set-id bits.
    return ::fchmod(descriptor, replaced.st_mode & 07777) == 0;
#else
    Q_UNUSED(file);
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace

void SaveFileWhole(const QString& path, const QByteArray& bytes)
{
    // Unbuffered: a buffered QSaveFile writes at commit() and may then take a
    // short write (disk full, size limit) for success.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    qint64 written = 0;
    while (written < bytes.size()) {
        // After a short write the next call names the system's reason.
        const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0)
            break;
        written += step;
    }
    if (written != bytes.size()) {
        const QString reason =
            file.error() != QFileDevice::NoError
                ? file.errorString()
                : QStringLiteral("Only %1 of %2 bytes could be written.").arg(written).arg(bytes.size());
        file.cancelWriting();
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason));
    }
    const QFileInfo previous(path);
    const bool replacing = previous.exists();
    const bool modeKept = replacing && KeepOwnerAndMode(file, path);
    const QFileDevice::Permissions permissions = replacing ? previous.permissions() : QFileDevice::Permissions();
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
    if (replacing && !modeKept && QFileInfo(path).permissions() != permissions)
        QFile::setPermissions(path, permissions);
}

} // namespace trellim
