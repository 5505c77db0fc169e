#include "workspacelock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace trellim {

namespace {

// A lock file that names no process is one its writer never finished (it
// was killed between creating and writing it): stale after this long.
constexpr qint64 kUnreadableLockStaleSeconds = 10;

bool IsOldUnreadableLock(QLockFile& file)
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (file.getLockInfo(&pid, &host, &program))
        return false;
    const QFileInfo info(file.fileName());
    return info.exists() && info.lastModified().secsTo(QDateTime::currentDateTime()) > kUnreadableLockStaleSeconds;
}

} // namespace

WorkspaceLock::WorkspaceLock(const QString& workspaceFolder)
    : file_(QDir(workspaceFolder).filePath(kWorkspaceLockFileName))
{
    // The tool runs for days: the lock is never stale by its age, only when
    // the process it names has ended.
    file_.setStaleLockTime(0);
    bool taken = file_.tryLock(0);
    if (!taken && file_.error() == QLockFile::LockFailedError && IsOldUnreadableLock(file_))
        taken = file_.removeStaleLockFile() && file_.tryLock(0);
    if (taken) {
        state_ = State::Taken;
        return;
    }
    switch (file_.error()) {
    case QLockFile::LockFailedError:
        state_ = State::HeldByOther;
        file_.getLockInfo(&holder_.Pid, &holder_.Host, &holder_.Program);
        holder_.OnThisHost = holder_.Host.isEmpty() || holder_.Host == QSysInfo::machineHostName();
        break;
    case QLockFile::PermissionError:
        reason_ = QStringLiteral("the folder is read-only");
        break;
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        reason_ = QStringLiteral("%1 cannot be written").arg(kWorkspaceLockFileName);
        break;
    }
}

QString WorkspaceInUseText(const QString& workspaceFolder, const WorkspaceLock& lock)
{
    const WorkspaceLock::Process& holder = lock.holder();
    QString process = holder.Pid > 0 ? QStringLiteral("process %1").arg(holder.Pid) : QStringLiteral("a process");
    if (!holder.Program.isEmpty())
        process += QStringLiteral(" (%1)").arg(holder.Program);
    if (!holder.OnThisHost)
        process += QStringLiteral(" on %1").arg(holder.Host);
    QString text = QStringLiteral("The workspace folder %1 is in use by another Trellim: %2. Two of them on one "
                                  "workspace would overwrite each other's documents and settings, so this one quits. "
                                  "Switch to the running one, or start this one with --workspace and another folder.")
                       .arg(QDir::toNativeSeparators(workspaceFolder), process);
    // A lock from another machine is never taken over: that machine's
    // processes cannot be seen from here.
    if (!holder.OnThisHost)
        text +=
            QStringLiteral(" If it no longer runs there, delete %1.").arg(QDir::toNativeSeparators(lock.filePath()));
    return text;
}

QString WorkspaceNotLockedText(const QString& workspaceFolder, const WorkspaceLock& lock)
{
    return QStringLiteral("The workspace folder %1 cannot be marked as in use (%2). Trellim starts anyway, but a "
                          "second Trellim started on this folder would not be stopped.")
        .arg(QDir::toNativeSeparators(workspaceFolder), lock.reason());
}

} // namespace trellim
