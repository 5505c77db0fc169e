// RunAndWait against small updater scripts written into a temporary folder.

#include "update/runandwait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

using namespace trellim;

// Registers the enum so it can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(trellim::RunOutcome::Kind)

namespace {

// Returns an empty path when the file cannot be created. Otherwise it writes a /bin/sh script and
// gives only the owner read, write and execute rights.
QString WriteScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Returns the marker "<no file>" when the file cannot be read, so "not written yet" differs from
// "empty". The trailing empty element left by a final newline is dropped, e.g. "a\nb\n" gives
// ["a", "b"].
QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Whether the process runs (and is not a zombie waiting to be reaped).
bool IsRunning(pid_t pid)
{
    // Reads the process's Linux /proc stat line. If the file cannot be opened, the process is
    // treated as not running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter follows the command name in parentheses. Because the name itself may
    // contain ')', the last one is searched. Two characters on, past the space, is the state, e.g.
    // "123 (sleep) S …" gives 'S'.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

} // namespace

class RunAndWaitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void RunAndWait_PassesArgumentsAndWaitsForTheEnd();
    void RunAndWait_ReportsHowTheUpdaterEnded_data();
    void RunAndWait_ReportsHowTheUpdaterEnded();
    void RunAndWait_UpdaterOutlivesTheLimit_IsLeftRunning();
    void RunAndWait_UpdaterCannotStart_ReturnsAtOnce_data();
    void RunAndWait_UpdaterCannotStart_ReturnsAtOnce();
    // Last: after the application's exit no event loop runs again here.
    void RunAndWait_ApplicationQuits_StopsWaitingAndLeavesTheUpdaterRunning();
};

void RunAndWaitTest::RunAndWait_PassesArgumentsAndWaitsForTheEnd()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("arguments.txt"));
    // It sleeps first: the record exists afterwards only if RunAndWait waited.
    const QString updater =
        WriteScript(dir, QStringLiteral("Ser_73915_Update"),
                    "sleep 0.3\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.toUtf8() + "'\n");
    // The quoted paths contain spaces and must each arrive as one argument without their quotes,
    // giving the seven lines compared below.
    const QString parameters = QStringLiteral(
        "/dev/ttyUSB0 NO FR NO PR \"/opt/my tool/MASTER/sim73915.sim\" \"/opt/my tool/PROJECTS/P 1/bin/\"");

    QElapsedTimer clock;
    clock.start();
    // The last argument is the wait limit in milliseconds, the value that outcome.limitMs reports
    // when the limit runs out.
    const RunOutcome outcome = RunAndWait(updater, parameters, false, 20000);

    // At least 300 ms proves RunAndWait did not return before the script's sleep ended.
    QVERIFY(clock.elapsed() >= 300);
    QCOMPARE(outcome.kind, RunOutcome::Kind::Exited);
    QCOMPARE(outcome.code, 0);
    QCOMPARE(ReadLines(record), QStringList({"/dev/ttyUSB0", "NO", "FR", "NO", "PR", "/opt/my tool/MASTER/sim73915.sim",
                                             "/opt/my tool/PROJECTS/P 1/bin/"}));
}

void RunAndWaitTest::RunAndWait_ReportsHowTheUpdaterEnded_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<RunOutcome::Kind>("kind");
    QTest::addColumn<int>("code");
    QTest::newRow("exit 0") << QByteArray("exit 0\n") << RunOutcome::Kind::Exited << 0;
    QTest::newRow("exit 7 after a while") << QByteArray("sleep 0.2\nexit 7\n") << RunOutcome::Kind::Exited << 7;
    // The script sends itself TERM, so the sleep is never reached. The outcome's code then carries
    // the signal number rather than an exit status.
    QTest::newRow("killed") << QByteArray("kill -TERM $$\nsleep 5\n") << RunOutcome::Kind::Signalled << int(SIGTERM);
}

void RunAndWaitTest::RunAndWait_ReportsHowTheUpdaterEnded()
{
    QFETCH(QByteArray, body);
    QFETCH(RunOutcome::Kind, kind);
    QFETCH(int, code);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString updater = WriteScript(dir, QStringLiteral("Ser_73915_Update"), body);

    const RunOutcome outcome = RunAndWait(updater, QString(), false, 20000);

    QCOMPARE(outcome.kind, kind);
    QCOMPARE(outcome.code, code);
    // A started process never carries an error text, whether it exited or was signalled.
    QVERIFY(outcome.error.isEmpty());
}

void RunAndWaitTest::RunAndWait_UpdaterOutlivesTheLimit_IsLeftRunning()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    // The script writes its own pid and then execs sleep, which keeps the same pid. The pid in the
    // file is therefore the process still running after the limit.
    const QString updater =
        WriteScript(dir, QStringLiteral("Ser_73915_Update"), "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 3\n");

    QElapsedTimer clock;
    clock.start();
    const RunOutcome outcome = RunAndWait(updater, QString(), false, 300);
    const qint64 waited = clock.elapsed();

    // Returns once the 300 ms limit is up, well before the 3-second sleep ends.
    QVERIFY2(waited >= 300 && waited < 2500, qPrintable(QString::number(waited)));
    QCOMPARE(outcome.kind, RunOutcome::Kind::StillRunning);
    // The outcome reports the limit that ran out.
    QCOMPARE(outcome.limitMs, 300);
    // Polls because the script may not have written its pid yet when RunAndWait returns.
    QTRY_VERIFY(!ReadLines(pidFile).isEmpty() && ReadLines(pidFile).first() != u"<no file>");
    const pid_t pid = ReadLines(pidFile).first().toInt();
    QVERIFY(pid > 0);
    QVERIFY(IsRunning(pid));
    QTest::qWait(300);
    QVERIFY(IsRunning(pid)); // nothing stopped it after the wait either

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

void RunAndWaitTest::RunAndWait_UpdaterCannotStart_ReturnsAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("reason");
    // A missing file gives ENOENT. A file without the execute right and a folder both give EACCES.
    QTest::newRow("missing") << "missing" << ENOENT;
    QTest::newRow("not executable") << "plain" << EACCES;
    QTest::newRow("folder") << "folder" << EACCES;
}

void RunAndWaitTest::RunAndWait_UpdaterCannotStart_ReturnsAtOnce()
{
    QFETCH(QString, kind);
    QFETCH(int, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // In the "missing" case nothing is created at this path.
    QString updater = dir.filePath(QStringLiteral("Ser_73915_Update"));
    if (kind == u"plain") {
        QFile file(updater);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is written but never made executable.
        file.write("#!/bin/sh\nsleep 5\n");
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkpath(updater));
    }

    QElapsedTimer clock;
    clock.start();
    const RunOutcome outcome = RunAndWait(updater, QStringLiteral("/dev/ttyS0 FW FR PW PR \"a\" \"b/\""), false, 10000);

    // A start failure returns within a second, far below the 10-second limit.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(outcome.kind, RunOutcome::Kind::NotStarted);
    // The error text is the system's message for the expected errno.
    QCOMPARE(outcome.error, qt_error_string(reason));
}

void RunAndWaitTest::RunAndWait_ApplicationQuits_StopsWaitingAndLeavesTheUpdaterRunning()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    const QString updater =
        WriteScript(dir, QStringLiteral("Ser_73915_Update"), "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 5\n");
    // Asks the application to quit 300 ms in. The request is handled by the event loop RunAndWait
    // runs while it waits.
    QTimer::singleShot(300, [] { QCoreApplication::exit(0); });

    QElapsedTimer clock;
    clock.start();
    const RunOutcome outcome = RunAndWait(updater, QString(), false, 20000);

    // Returns soon after the quit request, not after the 5-second sleep or the 20-second limit.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(outcome.kind, RunOutcome::Kind::StillRunning);
    // limitMs then reports roughly the 300 ms actually waited, not the 20000 passed in.
    QVERIFY2(outcome.limitMs >= 250 && outcome.limitMs < 3000, qPrintable(QString::number(outcome.limitMs)));
    QTRY_VERIFY(!ReadLines(pidFile).isEmpty() && ReadLines(pidFile).first() != u"<no file>");
    const pid_t pid = ReadLines(pidFile).first().toInt();
    QVERIFY(IsRunning(pid));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Runs with a QCoreApplication only, with no GUI.
QTEST_GUILESS_MAIN(RunAndWaitTest)
#include "test_runandwait.moc"
