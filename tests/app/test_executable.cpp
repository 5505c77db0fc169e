#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
const QString kExeName = QStringLiteral("trellim.exe");
#else
const QString kExeName = QStringLiteral("trellim");
#endif

// A user the tool can be run as when the test runs as root, who may write
// nowhere but the folder the test gives it.
constexpr int kOtherUser = 65534;

enum class Layout {
    WritableExeFolder,   // the portable folder
    UnwritableExeFolder, // an installed tool: the user's data folder
    ChosenFolder,        // --workspace DIR
};

} // namespace

Q_DECLARE_METATYPE(Layout)

// Starts the real tool offscreen from a folder of its own, as a user would,
// and asks it to end the way a session or service manager does, as soon as
// it has started writing its workspace.
class ExecutableTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Start_ThenTerminate_CreatesWorkspaceAndStoresSettings_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::newRow("writable executable folder") << Layout::WritableExeFolder;
        QTest::newRow("unwritable executable folder") << Layout::UnwritableExeFolder;
        QTest::newRow("--workspace") << Layout::ChosenFolder;
    }

    void Start_ThenTerminate_CreatesWorkspaceAndStoresSettings()
    {
        QFETCH(Layout, layout);
        QTemporaryDir exeFolder;
        QTemporaryDir dataHome;
        const WriteAccessRestorer restorer{exeFolder.path()};
        const QString exe = exeFolder.filePath(kExeName);
        QVERIFY(QFile::copy(QStringLiteral(TRELLIM_BIN_DIR "/") + kExeName, exe));

        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", dataHome.path());
        QString program = exe;
        QStringList arguments;
        QString workspace = exeFolder.path();
        switch (layout) {
        case Layout::WritableExeFolder:
            break;
        case Layout::ChosenFolder:
            workspace = dataHome.filePath("plant/line3");
            arguments = {QStringLiteral("--workspace"), workspace};
            break;
        case Layout::UnwritableExeFolder:
            workspace = dataHome.filePath("Trellim");
            if (!RunAsUserWhoCannotWrite(exeFolder.path(), dataHome.path(), program, arguments, env))
                QSKIP("cannot take away the right to write to the executable's folder here");
            break;
        }
        tool.setProcessEnvironment(env);

        tool.start(program, arguments);
        QVERIFY(tool.waitForStarted());
        // The termination handling is in place before PROJECTS is created.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(workspace + "/PROJECTS").exists() || tool.state() != QProcess::Running, 15000);
        QVERIFY2(tool.state() == QProcess::Running, tool.readAllStandardError().constData());
        tool.terminate();

        QVERIFY(tool.waitForFinished(15000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(QDir(workspace + "/MASTER").exists());
        QFile settings(workspace + "/Trellim.ini");
        QVERIFY(settings.open(QIODevice::ReadOnly));
        // The last project, then the window's size at its end.
        QCOMPARE(settings.readAll().trimmed(), QByteArray("[lastproj]\nprojectname=\n[window]\nwidth=568\nheight=552"));
        if (layout != Layout::WritableExeFolder)
            QCOMPARE(QDir(exeFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{kExeName});
    }

    void Start_WorkspaceCannotBeCreated_SaysWhyAndEndsOnTerminate()
    {
        QTemporaryDir home;
        MakeEmptyFile(home.filePath("plant"));
        const QString workspace = home.filePath("plant/line3");
        QProcess tool;
        Start(tool, home.path(), QStringLiteral(TRELLIM_BIN_DIR "/") + kExeName, {"--workspace", workspace});

        // Shown in a box, and written to stderr for whoever started it.
        QVERIFY(WaitForError(tool, QStringLiteral("The workspace folder %1 cannot be created: not a directory.")
                                       .arg(QDir::toNativeSeparators(workspace))));
        QTest::qWait(200);
        QCOMPARE(tool.state(), QProcess::Running);
        // The box does not hold off a session manager's end.
        tool.terminate();
        QVERIFY(tool.waitForFinished(15000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 1);
    }

    void Start_SecondOnOneWorkspace_SaysWhichProcessAndQuits_LockOfKilledOneTakenOver()
    {
        QTemporaryDir home;
        const QString workspace = home.filePath("plant");
        const QString lockFile = workspace + "/Trellim.lock";
        const QString exe = QStringLiteral(TRELLIM_BIN_DIR "/") + kExeName;
        const QStringList arguments{"--workspace", workspace};
        QProcess first;
        Start(first, home.path(), exe, arguments);
        QTRY_COMPARE_WITH_TIMEOUT(LockHolder(lockFile), first.processId(), 15000);

        QProcess second;
        Start(second, home.path(), exe, arguments);
        QVERIFY(WaitForError(second,
                             QStringLiteral("The workspace folder %1 is in use by another Trellim: process %2 (%3).")
                                 .arg(QDir::toNativeSeparators(workspace))
                                 .arg(first.processId())
                                 .arg(QFileInfo(exe).fileName())));
        second.terminate();
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(LockHolder(lockFile), first.processId());

        // Killed: its lock stays behind, and the next start takes it over.
        first.kill();
        QVERIFY(first.waitForFinished(15000));
        QVERIFY(QFile::exists(lockFile));
        QProcess third;
        Start(third, home.path(), exe, arguments);
        QTRY_COMPARE_WITH_TIMEOUT(LockHolder(lockFile), third.processId(), 15000);
        third.terminate();
        QVERIFY(third.waitForFinished(15000));
        QCOMPARE(third.exitCode(), 0);
        // Its window ran and stored the settings, and the lock went with it.
        QVERIFY(QFile::exists(workspace + "/Trellim.ini"));
        QVERIFY(!QFile::exists(lockFile));
    }

    void Start_ReadOnlyWorkspace_WarnsAndGoesOn()
    {
        QTemporaryDir workspace;
        QTemporaryDir dataHome;
        const WriteAccessRestorer restorer{workspace.path()};
        QVERIFY(QDir(workspace.path()).mkpath("MASTER"));
        QVERIFY(QDir(workspace.path()).mkpath("PROJECTS"));
        QString program = workspace.filePath(kExeName);
        QVERIFY(QFile::copy(QStringLiteral(TRELLIM_BIN_DIR "/") + kExeName, program));
        QStringList arguments{"--workspace", workspace.path()};
        QProcessEnvironment env = Environment(dataHome.path());
        if (!RunAsUserWhoCannotWrite(workspace.path(), dataHome.path(), program, arguments, env))
            QSKIP("cannot take away the right to write to the workspace here");
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(program, arguments);
        QVERIFY(tool.waitForStarted());

        QVERIFY(WaitForError(tool, QStringLiteral("The workspace folder %1 cannot be marked as in use (the folder is "
                                                  "read-only). Trellim starts anyway")
                                       .arg(QDir::toNativeSeparators(workspace.path()))));
        QTest::qWait(200);
        QCOMPARE(tool.state(), QProcess::Running);
        tool.terminate();
        QVERIFY(tool.waitForFinished(15000));
        QCOMPARE(tool.exitCode(), 0);
    }

private:
    static QProcessEnvironment Environment(const QString& dataHome)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", dataHome);
        return env;
    }

    static void Start(QProcess& tool, const QString& dataHome, const QString& program, const QStringList& arguments)
    {
        tool.setProcessEnvironment(Environment(dataHome));
        tool.start(program, arguments);
        QVERIFY(tool.waitForStarted());
    }

    // True once the tool has written text to its standard error; the text
    // read so far is kept for a failure's message.
    static bool WaitForError(QProcess& tool, const QString& text)
    {
        QByteArray written;
        const auto seen = [&] {
            written += tool.readAllStandardError();
            return written.contains(text.toUtf8());
        };
        if (QTest::qWaitFor(seen, 15000))
            return true;
        qWarning("waited for \"%s\" on stderr, got: %s", qPrintable(text), written.constData());
        return false;
    }

    // The process named in the workspace's lock file; 0 when there is none.
    static qint64 LockHolder(const QString& lockFile)
    {
        QFile file(lockFile);
        return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
    }

    static void MakeEmptyFile(const QString& path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // Arranges for the tool to run where it may not write to exeFolder but
    // may write to dataHome: as another user when the test runs as root
    // (root may write anywhere), else by taking the write bits away.
    static bool RunAsUserWhoCannotWrite(const QString& exeFolder, const QString& dataHome, QString& program,
                                        QStringList& arguments, QProcessEnvironment& env)
    {
#ifdef Q_OS_UNIX
        if (::geteuid() != 0) {
            return QFile::setPermissions(exeFolder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        }
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            return false;
        const auto everyoneMayEnter = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        if (!QFile::setPermissions(exeFolder, everyoneMayEnter)
            || ::chown(QFile::encodeName(dataHome).constData(), kOtherUser, kOtherUser) != 0)
            return false;
        arguments = QStringList{QStringLiteral("--reuid=%1").arg(kOtherUser),
                                QStringLiteral("--regid=%1").arg(kOtherUser), QStringLiteral("--clear-groups"), program}
                    + arguments;
        program = setpriv;
        env.insert("HOME", dataHome);
        env.remove("XDG_RUNTIME_DIR");
        return true;
#else
        Q_UNUSED(exeFolder)
        Q_UNUSED(dataHome)
        Q_UNUSED(program)
        Q_UNUSED(arguments)
        Q_UNUSED(env)
        return false;
#endif
    }

    // Gives the folder its owner's write bit back, so that it can be removed.
    struct WriteAccessRestorer {
        QString folder;
        ~WriteAccessRestorer() { QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOwner); }
    };
};

QTEST_GUILESS_MAIN(ExecutableTest)
#include "test_executable.moc"
