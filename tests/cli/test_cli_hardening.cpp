// trellim-cli against hostile surroundings: special files, over-large input,
// paths the system's encoding cannot decode, a file-size limit. Every case
// must end promptly with exit 1 and a message, never hang, die of a signal or
// write a file other than the one named.

#include "common/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <sys/stat.h>

using trellim::fixtures::ReadFile;

namespace {

// The CLI is given to bash as $0, so each script reaches it as "$0" and the test's words as "$1",
// "$2" and on.
const QString kCli = QStringLiteral(TRELLIM_BIN_DIR "/trellim-cli");
// The folder whose var.xml, pdo.xml and pargen.xml CopyProject copies into each test's own
// temporary folder.
const QString kProjectFixture = QStringLiteral(TRELLIM_TEST_DATA "/image/project");

// The defaults stand for a run that did not end: RunScript returns them untouched on a timeout, so
// each test checks finished before it trusts status or exitCode.
struct Run {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray err;
};

// Runs a bash script with the CLI as $0 and the given words as $1, $2, ...
// Bash passes bytes through, so arguments need not be valid UTF-8.
Run RunScript(const QString& script, const QStringList& words)
{
    QProcess process;
    // With bash -c the first word after the script becomes $0 and the rest $1, $2 and on, which is
    // how kCli and the words reach the script.
    process.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), script, kCli} + words);
    Run run;
    // 20000 ms is the bound on "promptly": a CLI blocked on a FIFO or reading /dev/zero without
    // end is caught here as finished == false instead of hanging the suite.
    run.finished = process.waitForFinished(20000);
    if (!run.finished) {
        // Killing and then waiting reaps the stuck child before the QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    // Only standard error is kept, because every case here checks its message there.
    run.err = process.readAllStandardError();
    return run;
}

Run RunCli(const QStringList& arguments)
{
    // exec replaces bash with the CLI, so the exit code and exit status read back are the CLI's
    // own, not those of a shell wrapped around it.
    return RunScript(QStringLiteral("exec \"$0\" \"$@\""), arguments);
}

// The folder's entries as the raw bytes the file system holds.
QList<QByteArray> RawNames(const QString& folder)
{
    QList<QByteArray> names;
    // readdir yields the names as bytes, so a file whose name Qt could not decode is still listed;
    // if the folder cannot be opened the list is empty.
    if (DIR* dir = opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* entry = readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        closedir(dir);
    }
    // Sorting makes the list independent of the order readdir returns.
    std::sort(names.begin(), names.end());
    return names;
}

QString CopyProject(const QTemporaryDir& dir)
{
    const QString folder = dir.filePath(QStringLiteral("project"));
    // mkpath creates the project folder along with its bin subfolder.
    QDir().mkpath(folder + QStringLiteral("/bin"));
    for (const char* name : {"var.xml", "pdo.xml", "pargen.xml"})
        QFile::copy(kProjectFixture + u'/' + QLatin1String(name), folder + u'/' + QLatin1String(name));
    return folder;
}

} // namespace

class CliHardeningTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Dump_OverLargeOrNotRegular_RefusedAtOnce_data()
    {
        // kind picks the special file dump is given; message is a substring its standard error
        // must hold.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("3 GB sparse file") << "sparse"
                                          << "is too large for this tool: it holds 3072 MiB, more than 1 MiB";
        QTest::newRow("/dev/zero") << "zero"
                                   << "is not a regular file";
        QTest::newRow("FIFO") << "fifo"
                              << "is not a regular file";
        QTest::newRow("folder") << "folder"
                                << "it is a folder";
    }

    void Dump_OverLargeOrNotRegular_RefusedAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("bank.bin"));
        if (kind == u"sparse") {
            QFile file(path);
            // resize to 3 × 1024³ bytes makes a sparse file that takes no disk space, and 3 × 1024
            // gives the 3072 MiB the message names.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(3LL * 1024 * 1024 * 1024));
        } else if (kind == u"zero") {
            path = QStringLiteral("/dev/zero");
        } else if (kind == u"fifo") {
            // Opening a FIFO that has no writer blocks under POSIX, so this row only finishes in
            // time if the CLI refuses it without reading it.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QVERIFY(QDir().mkdir(path));
        }

        const Run run = RunCli({QStringLiteral("dump"), path});

        QVERIFY(run.finished);
        QCOMPARE(run.status, QProcess::NormalExit);
        // Exit 1 together with NormalExit means the CLI refused the file itself rather than dying
        // of a signal.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    }

    // Only an absent var.xml means "no variables"; anything else that is no
    // readable regular file is refused, by the image and the EDS alike.
    void ComposeAndEds_SpecialVariablesFile_Refused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // Each of the four kinds is tried with both commands, giving eight rows.
        for (const char* command : {"compose", "eds"}) {
            QTest::addRow("%s, FIFO", command) << command << "fifo"
                                               << "is not a regular file";
            QTest::addRow("%s, folder", command) << command << "folder"
                                                 << "it is a folder";
            QTest::addRow("%s, dangling link", command) << command << "dangling"
                                                        << "it is a link to nothing";
            QTest::addRow("%s, link to /dev/zero", command) << command << "zero"
                                                            << "is not a regular file";
        }
    }

    void ComposeAndEds_SpecialVariablesFile_Refused()
    {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString project = CopyProject(dir);
        const QString variables = project + QStringLiteral("/var.xml");
        // The copied var.xml is removed so the special file can take its name.
        QVERIFY(QFile::remove(variables));
        if (kind == u"fifo")
            QCOMPARE(mkfifo(QFile::encodeName(variables).constData(), 0600), 0);
        else if (kind == u"folder")
            QVERIFY(QDir().mkdir(variables));
        else
            QVERIFY(QFile::link(kind == u"zero" ? QStringLiteral("/dev/zero") : dir.filePath(QStringLiteral("gone")),
                                variables));
        const QString output = dir.filePath(QStringLiteral("out"));

        const Run run = RunCli({command, project, QStringLiteral("--output"), output});

        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("var.xml"), run.err.constData());
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        // out is never created beforehand, so any file there means the command wrote output even
        // though it refused the input.
        QVERIFY(!QFile::exists(output));
    }

    // Qt holds paths as text; a name it cannot decode would be written under
    // another name, so it is refused and nothing is written.
    void Compose_OutputNotDecodable_RefusedNothingWritten()
    {
        QTemporaryDir dir;
        const QString project = CopyProject(dir);
        const QString outFolder = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkdir(outFolder));

        // $'\xfe' is bash quoting for the single raw byte 0xFE, which never occurs in UTF-8, so
        // the output name cannot be decoded as text.
        const Run run = RunScript(QStringLiteral("exec \"$0\" compose \"$1\" --output \"$2\"/out$'\\xfe'.bin"),
                                  {project, outFolder});

        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        // The message shows the undecodable byte escaped as the text \xfe.
        QVERIFY2(run.err.contains("out\\xfe.bin"), run.err.constData());
        // RawNames sees any file written, whether its name decodes or not, so an empty list proves
        // nothing was created in the folder.
        QCOMPARE(RawNames(outFolder), QList<QByteArray>());
    }

    void Eds_FileSizeLimit_ExitsOneAndKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString project = CopyProject(dir);
        const QString output = dir.filePath(QStringLiteral("out.eds"));
        {
            QFile file(output);
            // 14 bytes: 12 for "previous EDS" and 2 for the CR LF.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("previous EDS\r\n") == 14);
        }

        // 4 KiB: far below the EDS (about 18 KB), above the old file.
        const Run run =
            RunScript(QStringLiteral("ulimit -f 4; exec \"$0\" eds \"$1\" --output \"$2\""), {project, output});

        QVERIFY(run.finished);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("File too large"), run.err.constData());
        // The old 14-byte file must survive byte for byte, so the EDS may not be written into it
        // in place.
        QCOMPARE(ReadFile(output), QByteArray("previous EDS\r\n"));
    }
};

QTEST_GUILESS_MAIN(CliHardeningTest)
#include "test_cli_hardening.moc"
