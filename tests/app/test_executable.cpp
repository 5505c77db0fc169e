#include <QDir>
#include <QFile>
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
    WritableExeFolder, // the portable folder
    UnwritableExeFolder, // an installed tool: the user's data folder
    ChosenFolder, // --workspace DIR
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
        QCOMPARE(settings.readAll().trimmed(), QByteArray("[lastproj]\nprojectname="));
        if (layout != Layout::WritableExeFolder)
            QCOMPARE(QDir(exeFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{kExeName});
    }

private:
    // Arranges for the tool to run where it may not write to exeFolder but
    // may write to dataHome: as another user when the test runs as root
    // (root may write anywhere), else by taking the write bits away.
    static bool RunAsUserWhoCannotWrite(const QString& exeFolder, const QString& dataHome, QString& program,
                                        QStringList& arguments, QProcessEnvironment& env)
    {
#ifdef Q_OS_UNIX
        if (::geteuid() != 0) {
            return QFile::setPermissions(exeFolder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        }
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            return false;
        const auto everyoneMayEnter = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        if (!QFile::setPermissions(exeFolder, everyoneMayEnter) || ::chown(QFile::encodeName(dataHome).constData(),
                                                                          kOtherUser, kOtherUser) != 0)
            return false;
        arguments = QStringList{QStringLiteral("--reuid=%1").arg(kOtherUser), QStringLiteral("--regid=%1").arg(kOtherUser),
                                QStringLiteral("--clear-groups"), program} +
                    arguments;
        program = setpriv;
        env.insert("HOME", dataHome);
        env.remove("XDG_RUNTIME_DIR");
        return true;
#else
        Q_UNUSED(exeFolder) Q_UNUSED(dataHome) Q_UNUSED(program) Q_UNUSED(arguments) Q_UNUSED(env)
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
