/*
 * Tests WorkspaceLock within one process. Constructing a lock on a folder tries to create
 * Trellim.lock holding the pid, the program name and the host, one per line, and state() reports
 * Taken, HeldByOther or Unavailable. A second lock on the same folder reads the first one's file
 * as its holder, and destroying the holder removes the file. A file left behind is taken over only
 * when its process is shown to have ended, or when it is empty and old. WorkspaceInUseText and
 * WorkspaceNotLockedText turn these states into user messages.
 */
#include "workspace/workspacelock.h"

#include "common/testfiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace trellim;
using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;

namespace {

QString ProgramName()
{
    // The executable's file name, which the lock records as the program and the texts repeat.
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// The id of a process that has ended.
qint64 EndedProcessId()
{
    QProcess process;
    // Runs this same test binary with QTest's -functions option, which lists the tests and exits.
    // The pid is returned only after the process has finished.
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
    process.waitForStarted();
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

} // namespace

// The lock of the second real process is in tests/app/test_executable.cpp;
// these are its states and texts within one process.
class WorkspaceLockTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Lock_HeldUntilDestroyed_SecondSaysWhichProcess()
    {
        QTemporaryDir workspace;
        {
            const WorkspaceLock first(workspace.path());
            QCOMPARE(first.state(), WorkspaceLock::State::Taken);
            QVERIFY(QFileInfo::exists(workspace.filePath("Trellim.lock")));

            // Within one process, the second lock reads the file the first one wrote, so it
            // reports this process's own pid, program and host.
            const WorkspaceLock second(workspace.path());
            QCOMPARE(second.state(), WorkspaceLock::State::HeldByOther);
            QCOMPARE(second.holder().Pid, QCoreApplication::applicationPid());
            QCOMPARE(second.holder().Program, ProgramName());
            QVERIFY(second.holder().OnThisHost);
            const QString text = WorkspaceInUseText(workspace.path(), second);
            QVERIFY2(
                text.startsWith(QStringLiteral("The workspace folder %1 is in use by another Trellim: process %2 (%3).")
                                    .arg(QDir::toNativeSeparators(workspace.path()))
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(ProgramName())),
                qPrintable(text));
            // For a holder on this host, the text gives no hint to delete the file.
            QVERIFY(!text.contains("delete"));
        }
        // Leaving the scope destroys both locks: the file is gone and a new lock takes the folder.
        QVERIFY(!QFileInfo::exists(workspace.filePath("Trellim.lock")));
        QCOMPARE(WorkspaceLock(workspace.path()).state(), WorkspaceLock::State::Taken);
    }

    void Lock_LeftBehind_TakenOverOnlyWhenItsProcessHasEnded_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("old");
        QTest::addColumn<bool>("takenOver");
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        const QByteArray program = ProgramName().toUtf8();
        const QByteArray running = QByteArray::number(QCoreApplication::applicationPid());
        const QByteArray ended = QByteArray::number(EndedProcessId());
        QTest::newRow("process ended") << ended + '\n' + program + '\n' + host + '\n' << false << true;
        QTest::newRow("process running") << running + '\n' + program + '\n' + host + '\n' << true << false;
        // A running pid under a different program name counts as a reused pid, so the file is
        // taken over.
        QTest::newRow("pid taken by another program") << running + "\nnot-trellim\n" + host + '\n' << false << true;
        // Its processes cannot be seen from here, however old the file.
        QTest::newRow("other machine") << ended + '\n' + program + "\nother-host.example\n" << true << false;
        // A writer killed between creating and writing the file.
        QTest::newRow("empty, new") << QByteArray() << false << false;
        // Once it is old, an empty file counts as abandoned.
        QTest::newRow("empty, old") << QByteArray() << true << true;
    }

    void Lock_LeftBehind_TakenOverOnlyWhenItsProcessHasEnded()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, old);
        QFETCH(bool, takenOver);
        QTemporaryDir workspace;
        const QString path = workspace.filePath("Trellim.lock");
        WriteFile(path, contents);
        // Backdating the modification time by an hour makes the file old for these rows.
        if (old) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }

        const std::optional<WorkspaceLock> lock(std::in_place, workspace.path());

        QCOMPARE(lock->state(), takenOver ? WorkspaceLock::State::Taken : WorkspaceLock::State::HeldByOther);
        // A takeover rewrites the file to start with this pid; otherwise the file is left byte for
        // byte.
        if (takenOver)
            QVERIFY(ReadFile(path).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        else
            QCOMPARE(ReadFile(path), contents);
    }

    void InUseText_OtherMachine_NamesItAndTheFileToDelete()
    {
        QTemporaryDir workspace;
        WriteFile(workspace.filePath("Trellim.lock"), "4242\ntrellim\nbench-pc\n");
        const WorkspaceLock lock(workspace.path());
        QCOMPARE(lock.state(), WorkspaceLock::State::HeldByOther);
        // The recorded host differs from this machine, so the text names that host and ends with
        // the lock file's path to delete.
        QVERIFY(!lock.holder().OnThisHost);
        const QString text = WorkspaceInUseText(workspace.path(), lock);
        QVERIFY2(text.contains("in use by another Trellim: process 4242 (trellim) on bench-pc."), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(" If it no longer runs there, delete %1.")
                                   .arg(QDir::toNativeSeparators(workspace.filePath("Trellim.lock")))),
                 qPrintable(text));
    }

    void Lock_ReadOnlyFolder_UnavailableWithReason()
    {
        QTemporaryDir workspace;
        const auto readOnly = QFile::ReadOwner | QFile::ExeOwner;
        // Write permission is removed so the lock file cannot be created. It is restored before
        // any check, so the temporary folder can still be removed.
        QVERIFY(QFile::setPermissions(workspace.path(), readOnly));
        const WorkspaceLock lock(workspace.path());
        QFile::setPermissions(workspace.path(), readOnly | QFile::WriteOwner);
        if (lock.state() == WorkspaceLock::State::Taken)
            QSKIP("this user may write to a read-only folder (root); tests/app/test_executable.cpp runs it as another "
                  "user");
        QCOMPARE(lock.state(), WorkspaceLock::State::Unavailable);
        // Unavailable is not fatal: the message says Trellim still starts but gives no protection
        // against a second instance.
        QCOMPARE(WorkspaceNotLockedText(workspace.path(), lock),
                 QStringLiteral("The workspace folder %1 cannot be marked as in use (the folder is read-only). "
                                "Trellim starts anyway, but a second Trellim started on this folder would not be "
                                "stopped.")
                     .arg(QDir::toNativeSeparators(workspace.path())));
    }
};

// Provides main() with a QCoreApplication and no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(WorkspaceLockTest)
#include "test_workspacelock.moc"
