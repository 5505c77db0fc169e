#pragma once

// trellim-cli as a real process for the command tests: the exit code and
// both output streams. (A test that serves the CLI from its own event loop,
// as the probe's does, waits for the process itself.)

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace trellim::clitest {

#ifdef Q_OS_WIN
inline const QString kCli = QStringLiteral(TRELLIM_BIN_DIR "/trellim-cli.exe");
#else
inline const QString kCli = QStringLiteral(TRELLIM_BIN_DIR "/trellim-cli");
#endif

struct CliRun {
    int exitCode = -1; // -1 when the process did not end normally within a minute
    QByteArray out;
    QByteArray err;
};

inline CliRun RunCli(const QStringList& arguments)
{
    QProcess process;
    process.start(kCli, arguments);
    CliRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace trellim::clitest
