/*
 * Qt unit tests for the workspace layer. Most tests use a throwaway executable folder from
 * QTemporaryDir and call StartWorkspace, which creates MASTER and PROJECTS and reads the last
 * project from Trellim.ini. They then check the Workspace fields, the caption and what
 * SaveWorkspace writes back. Each data-driven test pairs a _data slot that adds rows with a slot
 * that QFETCHes them, so every row runs as a separate case. Other tests cover
 * ChooseWorkspaceLocation with an injected writability check, the updater and firmware search
 * order, the project status line, the raw INI reader and writer, and folder creation with its
 * error text.
 */
#include "workspace/folders.h"
#include "workspace/settingsfile.h"
#include "workspace/workspace.h"
#include "workspace/workspacelocation.h"

#include "common/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trellim;
using trellim::fixtures::ReadFile;
using trellim::fixtures::WriteFile;

namespace {

// Expected paths are built with this so they match whatever separator PathSeparator() gives on the
// running platform.
const QString kSep = QString(PathSeparator());

} // namespace

class WorkspaceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void StartWorkspace_EmptyFolder_CreatesFoldersAndUsesProjects()
    {
        QTemporaryDir exe;
        Workspace ws;

        const QString caption = StartWorkspace(ws, exe.path());

        QCOMPARE(caption, QStringLiteral("Kemblo SW73915 Trellim"));
        QVERIFY(FolderExists(exe.filePath("MASTER")));
        QVERIFY(FolderExists(exe.filePath("PROJECTS")));
        // With no stored project, the project folder is PROJECTS itself, so documents are read and
        // written directly there.
        QCOMPARE(ws.ProjectFolder, ws.ProjectsFolder);
        QCOMPARE(ws.ProjectName, QString());
        QCOMPARE(ws.VariablesPath, ws.ProjectsFolder + kSep + "var.xml");
        QVERIFY(SaveWorkspace(ws));
        QCOMPARE(settingsfile::ReadValue(ws.SettingsPath(), "lastproj", "projectname"), QString());
        // An empty name reads back the same as a missing file, so this check is what proves the
        // section was really written.
        QVERIFY(ReadFile(ws.SettingsPath()).contains("[lastproj]"));
    }

    void StartWorkspace_StoredName_OpensProject_data()
    {
        // Each row spells the same project differently, including a backslash form from a Windows
        // file. Every row must come out as kSep + "Line3".
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("no separator") << QByteArray("Line3");
        QTest::newRow("native separator") << (kSep + "Line3").toLocal8Bit();
        QTest::newRow("backslash (Windows file)") << QByteArray("\\Line3");
        QTest::newRow("slash") << QByteArray("/Line3");
    }

    void StartWorkspace_StoredName_OpensProject()
    {
        QFETCH(QByteArray, stored);
        QTemporaryDir exe;
        QVERIFY(QDir(exe.path()).mkpath("PROJECTS/Line3"));
        // CRLF line ends check that the reader accepts files saved on Windows.
        WriteFile(exe.filePath("Trellim.ini"), "[lastproj]\r\nprojectname=" + stored + "\r\n");
        Workspace ws;

        const QString caption = StartWorkspace(ws, exe.path());

        QCOMPARE(ws.ProjectName, kSep + "Line3");
        // When a project is open, the caption is the program title, " : " and the normalised name.
        QCOMPARE(caption, "Kemblo SW73915 Trellim : " + kSep + "Line3");
        QCOMPARE(ws.ProjectFolder, ws.ProjectsFolder + kSep + "Line3");
        QCOMPARE(ws.PdoPath, ws.ProjectFolder + kSep + "pdo.xml");
        QVERIFY(SaveWorkspace(ws));
        // Saving writes the normalised name back, so a stored "Line3" or "/Line3" returns
        // separator-prefixed.
        QCOMPARE(settingsfile::ReadValue(ws.SettingsPath(), "lastproj", "projectname"), kSep + "Line3");
    }

    void StartWorkspace_NestedStoredName_OpensNestedProject()
    {
        QTemporaryDir exe;
        QVERIFY(QDir(exe.path()).mkpath("PROJECTS/a/b"));
        // Every backslash in the name is converted, not just the first, so \a\b becomes a project
        // nested under PROJECTS.
        WriteFile(exe.filePath("Trellim.ini"), "[lastproj]\nprojectname=\\a\\b\n");
        Workspace ws;

        StartWorkspace(ws, exe.path());

        QCOMPARE(ws.ProjectName, kSep + "a" + kSep + "b");
        QVERIFY(FolderExists(ws.ProjectFolder));
    }

    // PROJECTS/Gone is never created, so opening fails. The caption has no project part and
    // PROJECTS is used, yet the save below keeps the stored name.
    void StartWorkspace_DeletedProject_FallsBackAndKeepsName()
    {
        QTemporaryDir exe;
        WriteFile(exe.filePath("Trellim.ini"), "[lastproj]\nprojectname=/Gone\n");
        Workspace ws;

        const QString caption = StartWorkspace(ws, exe.path());

        QCOMPARE(caption, QStringLiteral("Kemblo SW73915 Trellim"));
        QCOMPARE(ws.ProjectFolder, ws.ProjectsFolder);
        QVERIFY(SaveWorkspace(ws));
        QCOMPARE(settingsfile::ReadValue(ws.SettingsPath(), "lastproj", "projectname"), kSep + "Gone");
    }

    void ChooseWorkspaceLocation_Cases_data()
    {
        QTest::addColumn<QString>("exeFolder");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("place");
        // The enum is carried as int so the data column needs no metatype registration, and it is
        // cast the same way when compared.
        const int exe = int(WorkspacePlace::ExeFolder);
        const int user = int(WorkspacePlace::UserData);
        const int chosen = int(WorkspacePlace::Chosen);
        QTest::newRow("writable exe folder: portable") << "/opt/trellim"
                                                       << "" << true << "/opt/trellim" << exe;
        QTest::newRow("unwritable exe folder: user data") << "/opt/trellim"
                                                          << "" << false << "/home/u/.local/share/Trellim" << user;
        // /usr/bin counts as an installed location even when it is writable, for example when run
        // as root, so data go to the user folder.
        QTest::newRow("installed, writable by root: user data") << "/usr/bin"
                                                                << "" << true << "/home/u/.local/share/Trellim" << user;
        QTest::newRow("/usr/local too") << "/usr/local/bin"
                                        << "" << true << "/home/u/.local/share/Trellim" << user;
        // The /usr check matches whole path components rather than a text prefix, so /usr2 is
        // treated as a portable folder.
        QTest::newRow("a name that only starts like /usr") << "/usr2/bin"
                                                           << "" << true << "/usr2/bin" << exe;
        // A chosen folder loses its trailing slash. It wins without being asked about, even over
        // an unwritable exe folder in the next row.
        QTest::newRow("--workspace wins over a writable exe folder") << "/opt/trellim"
                                                                     << "/srv/plant/" << true << "/srv/plant" << chosen;
        QTest::newRow("--workspace wins over user data") << "/usr/bin"
                                                         << "/srv/plant" << false << "/srv/plant" << chosen;
    }

    void ChooseWorkspaceLocation_Cases()
    {
#ifdef Q_OS_WIN
        // The rows use Unix absolute paths, which are not absolute on Windows.
        QSKIP("Unix paths");
#endif
        QFETCH(QString, exeFolder);
        QFETCH(QString, chosen);
        QFETCH(bool, writable);
        QFETCH(QString, folder);
        QFETCH(int, place);
        QStringList asked;

        const WorkspaceLocation location =
            ChooseWorkspaceLocation(exeFolder, chosen, "/home/u/.local/share/Trellim", [&](const QString& path) {
                asked << path;
                return writable;
            });

        QCOMPARE(location.Folder, folder);
        QCOMPARE(int(location.Place), place);
        // The writability callback runs at most once, and only for the exe folder, never for the
        // chosen or user-data folder.
        QVERIFY(asked.isEmpty() || asked == QStringList{exeFolder});
    }

    void ChooseWorkspaceLocation_RelativeChosenFolder_IsMadeAbsolute()
    {
        const WorkspaceLocation location =
            ChooseWorkspaceLocation("/opt/t", "plant", "/u", [](const QString&) { return true; });

        // A relative --workspace value resolves against the current working directory, not the exe
        // folder, and is returned with native separators.
        QCOMPARE(location.Folder, WithNativeSeparators(QDir::current().absoluteFilePath("plant")));
    }

    void FolderIsWritable_RealFolders()
    {
        QTemporaryDir dir;
        QVERIFY(FolderIsWritable(dir.path()));
        // Only an existing directory counts: both a missing path and a regular file report false.
        QVERIFY(!FolderIsWritable(dir.filePath("missing")));
        WriteFile(dir.filePath("file"), "x");
        QVERIFY(!FolderIsWritable(dir.filePath("file")));
    }

    // A separate workspace folder is created with its parents, since share/Trellim does not exist
    // yet. MASTER, PROJECTS and Trellim.ini all go there, and the last check proves nothing
    // appeared beside the executable.
    void StartWorkspace_OtherFolder_KeepsEverythingThereAndNothingNextToExe()
    {
        QTemporaryDir exe;
        QTemporaryDir data;
        const QString folder = data.filePath("share/Trellim");
        Workspace ws;

        StartWorkspace(ws, exe.path(), folder);
        // Set after StartWorkspace so the save below has a name to write.
        ws.ProjectName = kSep + "P1";

        QCOMPARE(ws.ExeFolder, WithNativeSeparators(exe.path()));
        QCOMPARE(ws.WorkspaceFolder, WithNativeSeparators(folder));
        QVERIFY(FolderExists(data.filePath("share/Trellim/MASTER")));
        QCOMPARE(ws.ProjectsFolder, WithNativeSeparators(data.filePath("share/Trellim/PROJECTS")));
        QVERIFY(FolderExists(ws.ProjectsFolder));
        QVERIFY(SaveWorkspace(ws));
        QCOMPARE(ws.SettingsPath(), WithNativeSeparators(data.filePath("share/Trellim/Trellim.ini")));
        QCOMPARE(settingsfile::ReadValue(ws.SettingsPath(), "lastproj", "projectname"), kSep + "P1");
        QCOMPARE(QDir(exe.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void UpdaterAndFirmwarePlaces_ExeFolderFirstThenWorkspace_data()
    {
        QTest::addColumn<bool>("nextToExe");
        QTest::addColumn<bool>("inWorkspace");
        QTest::addColumn<QString>("found"); // "exe" or "workspace"
        QTest::newRow("only next to the executable") << true << false << "exe";
        QTest::newRow("only in the workspace") << false << true << "workspace";
        QTest::newRow("both: the executable's wins") << true << true << "exe";
        // When no place holds the file, FirstExistingFile returns the first place, which is beside
        // the executable.
        QTest::newRow("neither: the first place") << false << false << "exe";
    }

    void UpdaterAndFirmwarePlaces_ExeFolderFirstThenWorkspace()
    {
        QFETCH(bool, nextToExe);
        QFETCH(bool, inWorkspace);
        QFETCH(QString, found);
        QTemporaryDir exe;
        QTemporaryDir data;
        Workspace ws;
        StartWorkspace(ws, exe.path(), data.path());
        // StartWorkspace made MASTER only in the workspace folder, so the one beside the
        // executable is made here.
        QVERIFY(QDir(exe.path()).mkdir("MASTER"));
        // For each place the row marks present, both the updater and the firmware file are written
        // there.
        for (const auto& [present, folder] : {std::pair{nextToExe, exe.path()}, std::pair{inWorkspace, data.path()}}) {
            if (present) {
                WriteFile(folder + "/updater", "#!/bin/sh\n");
                WriteFile(folder + "/MASTER/firmware.sim", "fw");
            }
        }
        const QString folder = WithNativeSeparators(found == u"exe" ? exe.path() : data.path());

        const QStringList updaters = UpdaterPlaces(ws, "updater");
        const QStringList firmwares = FirmwarePlaces(ws, "firmware.sim");

        // The list of places is the same whatever exists: the exe folder first, then the
        // workspace. Only FirstExistingFile depends on which files are present.
        QCOMPARE(updaters, (QStringList{JoinPath(WithNativeSeparators(exe.path()), "updater"),
                                        JoinPath(WithNativeSeparators(data.path()), "updater")}));
        QCOMPARE(firmwares.size(), 2);
        QCOMPARE(FirstExistingFile(updaters), JoinPath(folder, "updater"));
        QCOMPARE(FirstExistingFile(firmwares), JoinPath(JoinPath(folder, "MASTER"), "firmware.sim"));
    }

    void UpdaterPlaces_PortableLayout_OnePlace()
    {
        QTemporaryDir exe;
        Workspace ws;
        StartWorkspace(ws, exe.path());

        // When the workspace is the exe folder, the place is listed once instead of twice.
        QCOMPARE(UpdaterPlaces(ws, "updater"), QStringList{JoinPath(ws.ExeFolder, "updater")});
        QCOMPARE(FirmwarePlaces(ws, "f.sim"), QStringList{JoinPath(ws.MasterFolder, "f.sim")});
    }

    void ProjectLineText_NoneOpenDeleted_data()
    {
        QTest::addColumn<QString>("folder"); // relative to PROJECTS; "-" = no folder at all
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("line"); // %1 = the project's folder, %2 = PROJECTS
        const QString noProject =
            QStringLiteral("No project chosen: the documents are read and written directly in %2");
        QTest::newRow("PROJECTS itself") << "" << true << noProject;
        QTest::newRow("no folder") << "-" << true << noProject;
        QTest::newRow("open") << "Line3" << true << "Project Line3 in %1";
        QTest::newRow("deleted") << "Line3" << false << "Project Line3: its folder %1 no longer exists";
    }

    void ProjectLineText_NoneOpenDeleted()
    {
        QFETCH(QString, folder);
        QFETCH(bool, exists);
        QFETCH(QString, line);
        QTemporaryDir exe;
        Workspace ws;
        StartWorkspace(ws, exe.path());
        // "-" clears ProjectFolder and an empty entry leaves it at PROJECTS. Otherwise the folder
        // is set, and it is created only when the row says it exists, through the short-circuit
        // below.
        if (folder == u"-") {
            ws.ProjectFolder.clear();
        } else if (!folder.isEmpty()) {
            ws.ProjectFolder = ws.ProjectsFolder + kSep + folder;
            QVERIFY(!exists || QDir().mkdir(ws.ProjectFolder));
        }
        // ApplyOpenedProject derives the name and paths from ProjectFolder, so it must run after
        // the folder is set and before the text is read.
        ApplyOpenedProject(ws);

        // The placeholders are filled with the real folders, for example %1 becomes PROJECTS/Line3
        // with native separators.
        QCOMPARE(ProjectLineText(ws), QString(line).replace("%1", ws.ProjectFolder).replace("%2", ws.ProjectsFolder));
    }

    void ApplyOpenedProject_Captions_data()
    {
        QTest::addColumn<QString>("picked"); // relative to PROJECTS, "" = PROJECTS itself
        QTest::addColumn<QString>("name");
        QTest::newRow("direct") << "P1" << kSep + "P1";
        QTest::newRow("nested") << "a/b" << kSep + "a" + kSep + "b";
        QTest::newRow("PROJECTS itself") << ""
                                         << "";
    }

    void ApplyOpenedProject_Captions()
    {
        QFETCH(QString, picked);
        QFETCH(QString, name);
        QTemporaryDir exe;
        Workspace ws;
        StartWorkspace(ws, exe.path());
        ws.ProjectFolder =
            picked.isEmpty() ? ws.ProjectsFolder : ws.ProjectsFolder + kSep + WithNativeSeparators(picked);

        const QString caption = ApplyOpenedProject(ws);

        QCOMPARE(ws.ProjectName, name);
        // The name follows ":" directly, and the name already starts with a separator. For
        // PROJECTS itself the name is empty and the caption ends in ":".
        QCOMPARE(caption, "Kemblo SW73915 Trellim :" + name);
        // Document paths such as pargen.xml follow the project folder.
        QCOMPARE(ws.GeneralParametersPath, ws.ProjectFolder + kSep + "pargen.xml");
    }

    void SettingsFile_KeepsOtherSectionsAndStoresRawValue()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Trellim.ini");
        // The header and key differ in case from what is written, and there are spaces around '='.
        // This checks that section and key matching ignore case.
        WriteFile(path, "; kept comment\r\n[other]\r\nkey=value\r\n\r\n[LastProj]\r\nProjectName = old\r\nextra=1\r\n");

        QVERIFY(settingsfile::WriteValue(path, "lastproj", "projectname", "\\Line3"));

        // The key line is replaced in place with no spaces around '='. The comment, the other
        // section, the blank line, the header's own spelling, later keys and the CRLF ends all
        // stay.
        QCOMPARE(ReadFile(path), QByteArray("; kept comment\r\n[other]\r\nkey=value\r\n\r\n[LastProj]\r\n"
                                            "projectname=\\Line3\r\nextra=1\r\n"));
        // The value comes back raw, with its backslash unconverted, unlike project names read by
        // StartWorkspace.
        QCOMPARE(settingsfile::ReadValue(path, "LASTPROJ", "PROJECTNAME"), QStringLiteral("\\Line3"));
        QCOMPARE(settingsfile::ReadValue(path, "other", "key"), QStringLiteral("value"));
    }

    void SettingsFile_AddsSectionAndReadsAtMost2047Characters()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Trellim.ini");
        WriteFile(path, "[other]\nkey=value\n");
        const QString longName(3000, QChar(u'x'));

        QVERIFY(settingsfile::WriteValue(path, "lastproj", "projectname", longName));

        // A missing section is appended at the end using the file's LF line ends, and all 3000
        // characters are stored.
        QCOMPARE(ReadFile(path), "[other]\nkey=value\n[lastproj]\nprojectname=" + longName.toLatin1() + "\n");
        // The reader caps the value at 2047 characters even though the file holds more.
        QCOMPARE(settingsfile::ReadValue(path, "lastproj", "projectname"), longName.left(2047));
    }

    void SettingsFile_Missing_ReadsEmpty()
    {
        QTemporaryDir dir;
        QCOMPARE(settingsfile::ReadValue(dir.filePath("none.ini"), "lastproj", "projectname"), QString());
        // A directory path also reads as empty, just like a missing file.
        QCOMPARE(settingsfile::ReadValue(dir.path(), "lastproj", "projectname"), QString());
    }

    void SettingsFile_Unwritable_ReturnsFalseAndKeepsNothingHalfWritten()
    {
        QTemporaryDir dir;
        // A folder where the file should be cannot be replaced, even by root.
        QVERIFY(QDir(dir.path()).mkdir("Trellim.ini"));
        // A directory in the file's place makes WriteValue fail.
        QVERIFY(!settingsfile::WriteValue(dir.filePath("Trellim.ini"), "lastproj", "projectname", "x"));
        // A missing parent folder also makes it fail; WriteValue does not create folders.
        QVERIFY(!settingsfile::WriteValue(dir.filePath("missing/Trellim.ini"), "lastproj", "projectname", "x"));
    }

    void ForceFolders_CreatesParents()
    {
        QTemporaryDir dir;
        const QString deep = dir.filePath("a/b/c");
        QVERIFY(!FolderExists(deep));
        QVERIFY(ForceFolders(deep));
        QVERIFY(FolderExists(deep));
        WriteFile(dir.filePath("file"), "x");
        QVERIFY(!FolderExists(dir.filePath("file")));
        // Creation fails when any component of the path is a regular file.
        QVERIFY(!ForceFolders(dir.filePath("file/sub")));
    }

    void ForceFoldersOrReason_SaysTheSystemsReason()
    {
        QTemporaryDir dir;
        QCOMPARE(ForceFoldersOrReason(dir.filePath("a/b")), std::nullopt);
        // A second call on an existing folder is still a success, not an error.
        QCOMPARE(ForceFoldersOrReason(dir.filePath("a/b")), std::nullopt);
        QVERIFY(FolderExists(dir.filePath("a/b")));
        WriteFile(dir.filePath("file"), "x");
        // As a sentence's middle: "... cannot be created: not a directory."
        QCOMPARE(ForceFoldersOrReason(dir.filePath("file")), QString("not a directory"));
        // A file higher up the path gives the same reason.
        QCOMPARE(ForceFoldersOrReason(dir.filePath("file/sub")), QString("not a directory"));
        // An empty path yields a reason rather than success.
        QVERIFY(ForceFoldersOrReason(QString()).has_value());
    }
};

// Provides main() with a QCoreApplication and no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(WorkspaceTest)
#include "test_workspace.moc"
