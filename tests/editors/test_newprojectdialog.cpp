/*
 * Tests NewProjectDialog over a workspace started in a temporary folder, with the general
 * parameter dialog hooked in as the writer of the new project's pargen.xml. Each test types a name
 * into Edit1 and presses OK or Cancel. It then compares the whole file tree (via Tree), the
 * workspace's project fields and the recorded messages. Covered are the freshly shown state,
 * accepted and refused names, a folder that cannot be created, documents that cannot be written,
 * and cancelling after a refusal.
 */
#include "editors/newprojectdialog.h"

#include "common/defaultpargen.h"
#include "common/messagerecorder.h"
#include "common/testfiles.h"
#include "editors/generalparameterdialog.h"
#include "workspace/folders.h"
#include "workspace/workspace.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace trellim;
using trellim::fixtures::ReadFile;

namespace {

// Every file and folder under root, relative, sorted.
QStringList Tree(const QString& root)
{
    // Recurses into each folder, so each folder's name is followed by its contents prefixed with
    // "folder/", each level in name order. Hidden brings in dot files too.
    QStringList entries;
    QDir dir(root);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        entries.append(info.fileName());
        if (info.isDir()) {
            for (const QString& inner : Tree(info.filePath()))
                entries.append(info.fileName() + "/" + inner);
        }
    }
    return entries;
}

// A workspace in a fresh folder, the dialog over it, and the general parameter dialog
// writing the new project's pargen.xml as the main window wires it.
struct Fixture {
    QTemporaryDir exe;
    Workspace workspace;
    std::unique_ptr<GeneralParameterDialog> pargen;
    std::unique_ptr<NewProjectDialog> dialog;

    Fixture()
    {
        // StartWorkspace sets up the workspace from the temporary folder, including
        // ProjectsFolder.
        StartWorkspace(workspace, exe.path());
        pargen = std::make_unique<GeneralParameterDialog>(&workspace);
        dialog = std::make_unique<NewProjectDialog>(&workspace);
        // The writer resets the general parameter dialog to defaults and saves with Accept,
        // returning whether that worked. It runs after the workspace points at the new project, so
        // the file lands in the new folder.
        dialog->SetGeneralParametersWriter([this] {
            pargen->SetGeneralParameterDefaults();
            return pargen->Accept();
        });
        dialog->SetNewProjectParentFolder(workspace.ProjectsFolder);
    }

    QString Projects(const QString& name = QString()) const
    {
        // An empty name gives the projects folder itself.
        return name.isEmpty() ? workspace.ProjectsFolder : JoinPath(workspace.ProjectsFolder, name);
    }

    void Show()
    {
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qFatal("dialog not shown");
    }

    void TypeName(const QString& name)
    {
        auto* edit = dialog->findChild<QLineEdit*>("Edit1");
        // Selecting first makes the typed name replace any leftover text.
        edit->selectAll();
        QTest::keyClicks(edit, name);
    }

    void Click(const char* name)
    {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    }
};

} // namespace

class NewProjectDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void Show_CaptionLabelEmptyFieldWithFocus()
    {
        Fixture f;
        f.Show();
        // Text typed and then cancelled must not survive: the next showing starts with an empty
        // field holding the focus.
        f.TypeName("left over");
        f.Click("bitbtn2");

        f.Show();

        QCOMPARE(f.dialog->windowTitle(), QStringLiteral("New project"));
        QCOMPARE(f.dialog->size(), QSize(319, 91));
        QCOMPARE(f.dialog->findChild<QLabel*>("Label1")->text(), QStringLiteral("Project name"));
        QCOMPARE(f.dialog->findChild<QLineEdit*>("Edit1")->text(), QString());
        QCOMPARE(f.dialog->NewProjectName(), QString());
        QCOMPARE(f.dialog->focusWidget(), f.dialog->findChild<QLineEdit*>("Edit1"));
        QCOMPARE(f.dialog->findChild<QPushButton*>("bitbtn1")->text(), QStringLiteral("&OK"));
        QCOMPARE(f.dialog->findChild<QPushButton*>("bitbtn2")->text(), QStringLiteral("&Cancel"));
    }

    void Ok_NewName_CreatesProjectAndMakesItCurrent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Line3";
        // A trailing blank is kept in both the folder name and the project name.
        QTest::newRow("trailing blank used as typed") << "Line3 ";
    }

    void Ok_NewName_CreatesProjectAndMakesItCurrent()
    {
        QFETCH(QString, name);
        Fixture f;
        f.Show();
        f.TypeName(name);
        ScopedMessageRecorder messages;

        f.Click("bitbtn1");

        QCOMPARE(messages->Texts(), QStringList());
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(f.dialog->NewProjectName(), name);
        // A new project holds exactly bin, pargen.xml with the default document, and var.xml with
        // an empty root element. The pdo.xml path is set, but no such file is created.
        QCOMPARE(Tree(f.Projects()), (QStringList{name, name + "/bin", name + "/pargen.xml", name + "/var.xml"}));
        const QString folder = f.Projects(name);
        QCOMPARE(ReadFile(folder + "/pargen.xml"), kDefaultPargenBytes);
        QCOMPARE(ReadFile(folder + "/var.xml"), QByteArray("<C_TO_Customer_Protocol/>"));
        // The workspace now names the new project, its folder and the document paths derived from
        // it.
        QCOMPARE(f.workspace.ProjectName, name);
        QCOMPARE(f.workspace.ProjectFolder, folder);
        QCOMPARE(f.workspace.GeneralParametersPath, JoinPath(folder, "pargen.xml"));
        QCOMPARE(f.workspace.PdoPath, JoinPath(folder, "pdo.xml"));
    }

    void Ok_RefusedNames_CreateNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");

        const QString notValid = "Name project not valid";
        QTest::newRow("empty") << "" << notValid;
        // Refused are blank-only names, "." and "..", either kind of path separator, and absolute
        // paths, all with the same plain message.
        QTest::newRow("blanks alone") << "   " << notValid;
        QTest::newRow("parent") << ".." << notValid;
        QTest::newRow("itself") << "." << notValid;
        QTest::newRow("up and over") << "../x" << notValid;
        QTest::newRow("nested") << "a/b" << notValid;
        QTest::newRow("backslash") << "a\\b" << notValid;
        QTest::newRow("absolute") << QDir::toNativeSeparators(QDir::tempPath() + "/trellim-abs") << notValid;
        // An existing folder gets a message of its own.
        QTest::newRow("existing folder") << "Line3"
                                         << "Name project not valid because directory already exists";
    }

    void Ok_RefusedNames_CreateNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        Fixture f;
        // Creating Line3/keep makes "Line3" an existing, non-empty folder.
        QVERIFY(QDir().mkpath(f.Projects("Line3/keep")));
        const Workspace before = f.workspace;
        // A snapshot of the whole temporary tree proves that a refusal creates nothing anywhere,
        // and the check below covers the absolute path outside it.
        const QStringList exeTree = Tree(f.exe.path());
        f.Show();
        f.TypeName(name);
        ScopedMessageRecorder messages;

        f.Click("bitbtn1");

        QCOMPARE(messages->Texts(), QStringList{message});
        // Refusals come as plain messages, not errors, and NewProjectCanClose stays false, which
        // keeps the dialog open.
        QCOMPARE(messages->entries.first().kind, MessageKind::Plain);
        QVERIFY(f.dialog->isVisible());
        QVERIFY(!f.dialog->NewProjectCanClose());
        QCOMPARE(Tree(f.exe.path()), exeTree);
        QVERIFY(!QFile::exists(QDir::tempPath() + "/trellim-abs"));
        QCOMPARE(f.workspace.ProjectFolder, before.ProjectFolder);
        QCOMPARE(f.workspace.ProjectName, before.ProjectName);

        // The dialog stays for another try.
        f.TypeName("Line4");
        f.Click("bitbtn1");
        QVERIFY(!f.dialog->isVisible());
        QVERIFY(FolderExists(f.Projects("Line4")));
    }

    void Ok_FolderCannotBeCreated_ShowsPathAndReason_StaysOpen()
    {
        Fixture f;
        // A file where the parent folder should be: the system refuses the folder.
        const QString parent = f.exe.filePath("PROJECTS/not-a-folder");
        // An empty file at the parent's path makes creating a folder beneath it fail.
        QFile file(parent);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        f.dialog->SetNewProjectParentFolder(QDir::toNativeSeparators(parent));
        const QString before = f.workspace.ProjectFolder;
        f.Show();
        f.TypeName("Line3");
        ScopedMessageRecorder messages;

        f.Click("bitbtn1");

        QCOMPARE(messages->entries.size(), 1);
        QCOMPARE(messages->entries.first().kind, MessageKind::Error);
        const QString text = messages->entries.first().text;
        const QString prefix = "Cannot create folder \"" + JoinPath(QDir::toNativeSeparators(parent), "Line3") + "\". ";
        // The text must go on past the prefix, that is, carry the system's reason.
        QVERIFY2(text.startsWith(prefix) && text.size() > prefix.size(), qPrintable(text));
        QVERIFY(f.dialog->isVisible());
        // A failed folder creation leaves the workspace on its previous project.
        QCOMPARE(f.workspace.ProjectFolder, before);
    }

    void Ok_DocumentsCannotBeWritten_Reported_ProjectStillCurrent()
    {
        Fixture f;
        // Folders in the documents' places make both writes fail, as a folder turned
        // read-only would.
        f.dialog->SetGeneralParametersWriter([&f] {
            // Folders at the two document paths make both writes fail.
            QDir().mkpath(f.workspace.GeneralParametersPath);
            QDir().mkpath(f.workspace.VariablesPath);
            f.pargen->SetGeneralParameterDefaults();
            return f.pargen->Accept();
        });
        f.Show();
        f.TypeName("Line3");
        ScopedMessageRecorder messages;

        f.Click("bitbtn1");

        const QString folder = f.Projects("Line3");
        // Two errors are reported, pargen.xml first and var.xml second. The project is still made
        // current, its bin folder exists, and the dialog closes.
        QCOMPARE(messages->entries.size(), 2);
        QVERIFY2(messages->entries.at(0).text.contains(JoinPath(folder, "pargen.xml")),
                 qPrintable(messages->entries.at(0).text));
        QVERIFY2(messages->entries.at(1).text.contains(JoinPath(folder, "var.xml")),
                 qPrintable(messages->entries.at(1).text));
        for (const auto& entry : messages->entries)
            QCOMPARE(entry.kind, MessageKind::Error);
        QVERIFY(FolderExists(JoinPath(folder, "bin")));
        QCOMPARE(f.workspace.ProjectFolder, folder);
        QVERIFY(!f.dialog->isVisible());
    }

    void Cancel_CreatesNothing_EvenAfterARefusedName()
    {
        Fixture f;
        const QString before = f.workspace.ProjectFolder;
        f.Show();
        ScopedMessageRecorder messages;
        f.Click("bitbtn1"); // empty name: refused, the dialog may not close...
        f.TypeName("Line3");

        f.Click("bitbtn2"); // ...until Cancel allows it

        // Cancel gives Rejected, nothing is created under the projects folder, and the workspace
        // is unchanged.
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(Tree(f.Projects()), QStringList());
        QCOMPARE(f.workspace.ProjectFolder, before);

        f.Show();
        f.Click("bitbtn1");
        // After another refused OK, Escape also closes the dialog.
        QTest::keyClick(f.dialog.get(), Qt::Key_Escape); // Escape is Cancel
        QVERIFY(!f.dialog->isVisible());
    }
};

QTEST_MAIN(NewProjectDialogTest)
#include "test_newprojectdialog.moc"
