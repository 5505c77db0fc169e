// CreateProject, the one way projects are made (the new project dialog and
// trellim-cli new): what it writes, and what it reports when it cannot.

#include "workspace/newproject.h"

#include "common/defaultpargen.h"
#include "common/testfiles.h"
#include "workspace/folders.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace trellim;
using trellim::fixtures::ReadFile;

// Checks CreateProject, run in a temporary directory, against three cases: a fresh folder,
// documents that cannot be written, and a folder that already exists or cannot be made.
// NewProjectSteps sets the options: WritePdoDefaults adds pdo.xml, and FolderCreated is a callback
// that runs once the folder exists and before any document is written. The second test relies on
// that order. The returned NewProjectOutcome holds the folder's state, a reason when the folder
// was not made, and one Failures entry for each document that could not be written.
class NewProjectTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void CreateProject_FreshFolder_DocumentsWithDefaults()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Line3"));
        NewProjectSteps steps;
        steps.WritePdoDefaults = true;
        QString seen;
        // Capturing paths.Folder shows that the callback is given the paths of the folder just
        // made.
        steps.FolderCreated = [&seen](const ProjectPaths& paths) { seen = paths.Folder; };

        const NewProjectOutcome outcome = CreateProject(folder, steps);

        QVERIFY(outcome.Complete());
        QCOMPARE(seen, folder);
        // Sorted by name, a complete project holds the bin folder and three documents; pdo.xml is
        // there only because WritePdoDefaults is set.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"bin", "pargen.xml", "pdo.xml", "var.xml"}));
        QCOMPARE(ReadFile(folder + QStringLiteral("/pargen.xml")), kDefaultPargenBytes);
        QCOMPARE(ReadFile(folder + QStringLiteral("/var.xml")), QByteArray("<C_TO_Customer_Protocol/>"));
        QVERIFY(ReadFile(folder + QStringLiteral("/pdo.xml")).startsWith("<PDO_Setting><Trasmite_PDO1>"));
    }

    void CreateProject_DocumentsCannotBeWritten_EachNamedFolderKept()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Line3"));
        NewProjectSteps steps;
        steps.WritePdoDefaults = true;
        // Folders in the documents' places make every write fail.
        steps.FolderCreated = [](const ProjectPaths& paths) {
            // mkpath puts a directory at each document's path, so opening that path as a file
            // fails.
            for (const QString& path : {paths.GeneralParameters, paths.Variables, paths.Pdo})
                QDir().mkpath(path);
        };

        const NewProjectOutcome outcome = CreateProject(folder, steps);

        QCOMPARE(outcome.Folder, NewProjectFolder::Created);
        // A failed write does not stop the next one: all three documents are tried and each gets
        // its own failure.
        QCOMPARE(outcome.Failures.size(), 3);
        const char* names[] = {"pargen.xml", "var.xml", "pdo.xml"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(outcome.Failures[i].Place.Document, QLatin1String(names[i]));
            // The message carries the document's full path, so the user can see which file could
            // not be written.
            QVERIFY2(outcome.Failures[i].Message.contains(JoinPath(folder, QLatin1String(names[i]))),
                     qPrintable(outcome.Failures[i].Message));
        }
        // bin is still there, because a failed document does not undo the folder.
        QVERIFY(QFileInfo(folder + QStringLiteral("/bin")).isDir());
    }

    void CreateProject_ExistingOrImpossibleFolder_NothingMade()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Line3")));
        bool ran = false;
        NewProjectSteps steps;
        steps.FolderCreated = [&ran](const ProjectPaths&) { ran = true; };

        // CreateProject never reuses an existing folder.
        const NewProjectOutcome existing = CreateProject(dir.filePath(QStringLiteral("Line3")), steps);
        // CreateProject does not make missing parents, so a path under a missing parent gives
        // NotCreated and not AlreadyExists.
        const NewProjectOutcome missingParent = CreateProject(dir.filePath(QStringLiteral("none/Line3")), steps);

        QCOMPARE(existing.Folder, NewProjectFolder::AlreadyExists);
        QCOMPARE(missingParent.Folder, NewProjectFolder::NotCreated);
        QVERIFY(!missingParent.FolderReason.isEmpty());
        // In neither case is a folder made, so the callback never runs.
        QVERIFY(!ran);
        // The folder that was already there stays empty; nothing is written into it.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("Line3"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        // The missing parent was not made either.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
    }
};

QTEST_GUILESS_MAIN(NewProjectTest)
#include "test_newproject.moc"
