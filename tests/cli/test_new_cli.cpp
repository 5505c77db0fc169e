// trellim-cli new as a process: a project that checks clean and composes at
// once, and folders it refuses without creating anything.

#include "common/clirun.h"
#include "common/defaultpargen.h"
#include "common/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using trellim::clitest::RunCli;
using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;

namespace {

// Every file and folder under root, relative, sorted.
QStringList Tree(const QString& root)
{
    // Tree walks depth first: each entry is added, then a folder's own entries follow it with the
    // folder name and a slash in front, so a folder "sub" holding "a" gives "sub" and then
    // "sub/a". QDir::Name sorts each level, and Hidden keeps dot files in the listing, so a stray
    // hidden file also changes the result.
    QStringList entries;
    for (const QFileInfo& info :
         QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        entries << info.fileName();
        if (info.isDir()) {
            for (const QString& inner : Tree(info.filePath()))
                entries << info.fileName() + u'/' + inner;
        }
    }
    return entries;
}

} // namespace

// Each test runs the built trellim-cli as a separate process through RunCli and judges it only by
// exit code, standard output, standard error and the files it leaves behind.
class NewCliTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void New_FreshFolder_ProjectThatChecksCleanAndComposes_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Line3"
                               << "Line3";
        // The trailing separator must not reach the folder name or the printed path: "Line3/"
        // creates the folder Line3 and reports it without the slash.
        QTest::newRow("trailing separator") << "Line3/"
                                            << "Line3";
#ifndef Q_OS_WIN
        // An ordinary character of a file name here, not a separator.
        QTest::newRow("backslash") << "Line\\3"
                                   << "Line\\3";
#endif
    }

    void New_FreshFolder_ProjectThatChecksCleanAndComposes()
    {
        QFETCH(QString, argument);
        QFETCH(QString, name);
        QTemporaryDir dir;
        // The expected path is built from the name column and not from the argument, so the
        // "Created project" line must show the normalised folder.
        const QString folder = dir.filePath(name);

        const auto run = RunCli({QStringLiteral("new"), dir.filePath(argument)});

        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("Created project %1: bin, pargen.xml (defaults), var.xml (empty SDO table), "
                                "pdo.xml (defaults)\n")
                     .arg(folder));
        // The listing must hold exactly these five entries, so any extra file or folder that new
        // writes fails the test; the order is Tree's per-level name sort.
        QCOMPARE(Tree(dir.path()),
                 (QStringList{name, name + "/bin", name + "/pargen.xml", name + "/pdo.xml", name + "/var.xml"}));
        QCOMPARE(ReadFile(folder + QStringLiteral("/pargen.xml")), trellim::kDefaultPargenBytes);
        // A new project's SDO table is the empty root element and nothing else.
        QCOMPARE(ReadFile(folder + QStringLiteral("/var.xml")), QByteArray("<C_TO_Customer_Protocol/>"));

        // check and compose run on the folder just as new left it, so the default files must be
        // valid together without any edit; compose must put bank.bin into the bin folder that new
        // created.
        const auto check = RunCli({QStringLiteral("check"), folder});
        QCOMPARE(check.out, QByteArray("0 errors, 0 warnings\n"));
        QCOMPARE(check.exitCode, 0);
        const auto compose = RunCli({QStringLiteral("compose"), folder});
        QCOMPARE(compose.exitCode, 0);
        QVERIFY(QFile::exists(folder + QStringLiteral("/bin/bank.bin")));
    }

    void New_Refused_Exit1WithPathAndReason_NothingCreated_data()
    {
        QTest::addColumn<QString>("kind");
        // The folder to pass to new, relative to the temporary folder; "DIR" in the message stands
        // for that temporary folder.
        QTest::addColumn<QString>("folder");  // under the temporary folder
        QTest::addColumn<QString>("message"); // then the system's reason, which differs between systems
        QTest::newRow("existing folder")
            << "existing"
            << "Line3"
            << "trellim-cli new: \"DIR/Line3\" already exists; a new project needs a new folder";
        // An empty kind means no setup, so the parent "missing" does not exist.
        QTest::newRow("missing parent") << ""
                                        << "missing/Line3"
                                        << "trellim-cli new: cannot create folder \"DIR/missing/Line3\": ";
        QTest::newRow("parent is a file") << "file"
                                          << "file/Line3"
                                          << "trellim-cli new: cannot create folder \"DIR/file/Line3\": ";
        // A plain file already takes the exact path that new is given.
        QTest::newRow("a file of that name") << "file"
                                             << "file"
                                             << "trellim-cli new: cannot create folder \"DIR/file\": ";
    }

    void New_Refused_Exit1WithPathAndReason_NothingCreated()
    {
        QFETCH(QString, kind);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QTemporaryDir dir;
        if (kind == u"existing") {
            // The existing folder is given content, a subfolder and a var.xml, so the test can
            // show that new neither empties it nor overwrites the file.
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Line3/keep"))));
            WriteFile(dir.filePath(QStringLiteral("Line3/var.xml")), "mine");
        } else if (kind == u"file") {
            WriteFile(dir.filePath(QStringLiteral("file")), "mine");
        }
        // This snapshot is taken after the setup, so anything new creates or deletes shows up as a
        // difference at the end.
        const QStringList before = Tree(dir.path());

        const auto run = RunCli({QStringLiteral("new"), dir.filePath(folder)});

        QCOMPARE(run.exitCode, 1);
        const QString err = QString::fromUtf8(run.err);
        // DIR is replaced before the separators are converted, so on Windows both the temporary
        // path and the slashes of the message become backslashes, matching the native path the
        // tool prints.
        const QString expected = QDir::toNativeSeparators(QString(message).replace(QStringLiteral("DIR"), dir.path()));
        // A message ending in ": " is followed by a reason that differs between systems. The check
        // needs the expected prefix, at least one character of reason (size above expected plus
        // one for the newline), and a single newline, at the very end.
        if (expected.endsWith(QStringLiteral(": ")))
            QVERIFY2(err.startsWith(expected) && err.size() > expected.size() + 1 && err.count(u'\n') == 1
                         && err.endsWith(u'\n'),
                     qPrintable(err));
        else
            QCOMPARE(err, expected + u'\n');
        QCOMPARE(run.out, QByteArray());
        // Comparing the whole tree with the snapshot catches a folder that was partly created as
        // well as one that was removed.
        QCOMPARE(Tree(dir.path()), before);
        if (kind == u"existing")
            QCOMPARE(ReadFile(dir.filePath(QStringLiteral("Line3/var.xml"))), QByteArray("mine"));
    }

    void New_WithoutFolder_UsageError()
    {
        const auto run = RunCli({QStringLiteral("new")});

        // Exit code 2 marks a usage error, apart from the exit code 1 given for refused folders.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.startsWith("trellim-cli new: missing PROJECT_FOLDER"), run.err.constData());
    }
};

QTEST_GUILESS_MAIN(NewCliTest)
#include "test_new_cli.moc"
