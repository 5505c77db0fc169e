#pragma once

#include <QLockFile>
#include <QString>

namespace trellim {

inline const QString kWorkspaceLockFileName = QStringLiteral("Trellim.lock");

// Marks a workspace folder as in use by this process for as long as the
// object lives, with a lock file in the folder: two tools on one workspace
// would overwrite each other's documents and settings. A lock file left by
// a process that has ended (on this machine) is taken over.
class WorkspaceLock {
public:
    enum class State {
        Taken,       // this process holds it
        HeldByOther, // another running process holds it: Holder says which
        Unavailable, // no lock file can be made there: Reason says why
    };

    // The process named in a lock file.
    struct Process {
        qint64 Pid = 0;
        QString Host;    // empty when the file does not say
        QString Program; // the executable's name; empty when the file does not say
        bool OnThisHost = true;
    };

    explicit WorkspaceLock(const QString& workspaceFolder);

    State state() const { return state_; }
    const Process& holder() const { return holder_; }
    const QString& reason() const { return reason_; }
    QString filePath() const { return file_.fileName(); }

private:
    QLockFile file_;
    State state_ = State::Unavailable;
    Process holder_;
    QString reason_;
};

// The box for a workspace another process holds: which process, and that
// this one quits.
QString WorkspaceInUseText(const QString& workspaceFolder, const WorkspaceLock& lock);

// The warning for a workspace that cannot be locked: why, and that the tool
// goes on without the lock.
QString WorkspaceNotLockedText(const QString& workspaceFolder, const WorkspaceLock& lock);

} // namespace trellim
