// trellim-cli eds as a real process: exit codes, standard error, and the
// output file left alone on failure.

#include "common/clirun.h"
#include "common/testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;

namespace {

// Runs the tool's eds subcommand as a separate process through RunCli and checks its exit code,
// standard error and the output file it leaves. init gives each test a fresh temporary folder and
// requires the tool binary to exist before anything runs. A good project writes the same bytes as
// the expected EDS fixture. Shared indexes still exit 0 but warn on standard error, failures exit
// 1 with the output untouched, usage errors exit 2 and print usage, and --help exits 0 with usage
// on standard output.
const QString kProject = QStringLiteral(TRELLIM_TEST_DATA "/eds/project");
const QString kExpected = QStringLiteral(TRELLIM_TEST_DATA "/eds/expected.eds");

using Run = trellim::clitest::CliRun;
using trellim::clitest::kCli;
using trellim::clitest::RunCli;

} // namespace

class EdsCliTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so each one starts in a new empty temporary folder;
    // replacing dir_ destroys the previous QTemporaryDir, which removes its folder.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY(QFile::exists(kCli));
    }

    void Eds_WritesTheProjectsEds()
    {
        const QString output = dir_->filePath(QStringLiteral("out.eds"));
        // Pre-filling with longer text means a stale tail would still show if the tool wrote over
        // the file in place without truncating it.
        WriteFile(output, "older and longer text than nothing");

        const Run run = RunCli({QStringLiteral("eds"), kProject, QStringLiteral("--output"), output});

        QCOMPARE(run.exitCode, 0);
        // A clean project must print nothing at all on standard error, not even an empty line.
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(ReadFile(output), ReadFile(kExpected));
    }

    void Eds_SharedIndexWritesAndWarnsOnStandardError()
    {
        const QString project = dir_->filePath(QStringLiteral("project"));
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("project")));
        // Rows 1 and 2 share index $2000, and row 2 also asks for 255 words, so two separate
        // warnings are expected, one per line.
        WriteFile(project + QStringLiteral("/var.xml"),
                  R"(<C_TO_Customer_Protocol><row Index="$2000" Quantity="1" Read_Write="1"/>)"
                  R"(<row Index="$2000" Quantity="255" Read_Write="1"/></C_TO_Customer_Protocol>)");
        const QString output = dir_->filePath(QStringLiteral("out.eds"));

        const Run run = RunCli({QStringLiteral("eds"), project, QStringLiteral("--output"), output});

        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFile::exists(output));
        // trimmed drops the final newline so the split yields exactly the warning lines;
        // startsWith leaves the rest of each message unchecked.
        const QList<QByteArray> lines = run.err.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(
            lines[0].startsWith("trellim-cli eds: warning: var.xml row 1: CANopen index $2000 is used by row 2 too"),
            lines[0].constData());
        QVERIFY2(lines[1].startsWith("trellim-cli eds: warning: var.xml row 2: Quantity 255"), lines[1].constData());
    }

    void Eds_FailureExitsOneAndKeepsTheFile_data()
    {
        QTest::addColumn<QByteArray>("varXml"); // null: the project folder does not exist
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("bad integer")
            << QByteArray(
                   R"(<C_TO_Customer_Protocol><row Index="x1G" Quantity="1" Read_Write="1"/></C_TO_Customer_Protocol>)")
            << QByteArray("var.xml row 1: attribute Index holds 'x1G', which is not a valid integer value\n");
        // With a null varXml the test creates no project folder, so the tool is given a path that
        // does not exist; only the end of the message is compared.
        QTest::newRow("missing project folder") << QByteArray() << QByteArray("does not exist.\n");
    }

    void Eds_FailureExitsOneAndKeepsTheFile()
    {
        QFETCH(QByteArray, varXml);
        QFETCH(QByteArray, message);
        const QString project = dir_->filePath(QStringLiteral("project"));
        if (!varXml.isNull()) {
            QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("project")));
            WriteFile(project + QStringLiteral("/var.xml"), varXml);
        }
        const QString output = dir_->filePath(QStringLiteral("out.eds"));
        // Known content whose bytes must survive the failed run unchanged.
        WriteFile(output, "previous EDS\r\n");

        const Run run = RunCli({QStringLiteral("eds"), project, QStringLiteral("--output"), output});

        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.endsWith(message), run.err.constData());
        QCOMPARE(ReadFile(output), QByteArray("previous EDS\r\n"));
    }

    void Eds_UsageErrorsExitTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        const QString out = QStringLiteral("--output");
        QTest::newRow("nothing") << QStringList{"eds"};
        QTest::newRow("no --output") << QStringList{"eds", kProject};
        QTest::newRow("--output without value") << QStringList{"eds", kProject, out};
        QTest::newRow("no project") << QStringList{"eds", out, "x.eds"};
        QTest::newRow("two projects") << QStringList{"eds", kProject, kProject, out, "x.eds"};
        QTest::newRow("unknown option") << QStringList{"eds", kProject, out, "x.eds", "--fast"};
    }

    void Eds_UsageErrorsExitTwo()
    {
        QFETCH(QStringList, arguments);
        // Working inside the temporary folder makes the relative x.eds resolve there, so the last
        // check can see whether a usage error still created it.
        QVERIFY(QDir::setCurrent(dir_->path()));

        const Run run = RunCli(arguments);

        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains("Usage: trellim-cli eds"));
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("x.eds"))));
    }

    void Eds_HelpExitsZero()
    {
        const Run run = RunCli({QStringLiteral("eds"), QStringLiteral("--help")});

        QCOMPARE(run.exitCode, 0);
        // Help goes to standard output, while usage errors are checked on standard error.
        QVERIFY(run.out.startsWith("Usage: trellim-cli eds PROJECT_FOLDER --output FILE.eds"));
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_GUILESS_MAIN(EdsCliTest)
#include "test_eds_cli.moc"
