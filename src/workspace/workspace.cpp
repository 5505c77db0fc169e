/*
 * Fills and maintains the Workspace record. StartWorkspace derives every folder from the
 * executable and workspace folders, creating missing ones, restores the last project name from the
 * settings file and picks the project folder. ProjectFolder is the anchor: BinFolder, BankPath and
 * the three document paths are all derived from it through ProjectPaths, so UpdateDocumentPaths
 * must run each time ProjectFolder changes. ApplyOpenedProject does that after "Open project", and
 * SaveWorkspace writes back only the project name.
 */
#include "workspace.h"

#include "folders.h"
#include "projectpaths.h"
#include "settingsfile.h"
#include "workspacelocation.h"

namespace trellim {

QString Workspace::SettingsPath() const
{
    // An empty WorkspaceFolder falls back to ExeFolder, the portable layout.
    return JoinPath(WorkspaceFolder.isEmpty() ? ExeFolder : WorkspaceFolder, kSettingsFileName);
}

QString Workspace::BinFolder() const
{
    return ProjectPaths(ProjectFolder).BinFolder;
}

QString Workspace::BankPath() const
{
    return ProjectPaths(ProjectFolder).Bank;
}

QString SetProjectCaption(const Workspace& workspace, CaptionRule rule)
{
    switch (rule) {
    case CaptionRule::StartWithProject:
        return kCaptionBase + QStringLiteral(" : ") + workspace.ProjectName;
    case CaptionRule::StartWithoutProject:
        return kCaptionBase;
    case CaptionRule::AfterOpen:
    case CaptionRule::AfterNewProject:
        // AfterOpen and AfterNewProject leave the switch and share the return below, which puts no
        // space after the colon.
        break;
    }
    return kCaptionBase + QStringLiteral(" :") + workspace.ProjectName;
}

QString StartWorkspace(Workspace& workspace, const QString& exeFolder)
{
    return StartWorkspace(workspace, exeFolder, exeFolder);
}

QString StartWorkspace(Workspace& workspace, const QString& exeFolder, const QString& workspaceFolder)
{
    workspace.ExeFolder = WithNativeSeparators(exeFolder);
    workspace.WorkspaceFolder = WithNativeSeparators(workspaceFolder);
    if (!FolderExists(workspace.WorkspaceFolder))
        ForceFolders(workspace.WorkspaceFolder);
    workspace.MasterFolder = JoinPath(workspace.WorkspaceFolder, QStringLiteral("MASTER"));
    if (!FolderExists(workspace.MasterFolder))
        CreateFolder(workspace.MasterFolder);
    workspace.ProjectsFolder = JoinPath(workspace.WorkspaceFolder, QStringLiteral("PROJECTS"));
    if (!FolderExists(workspace.ProjectsFolder))
        CreateFolder(workspace.ProjectsFolder);

    // A settings file written on another platform may use the other separator.
    workspace.ProjectName =
        WithNativeSeparators(settingsfile::ReadValue(workspace.SettingsPath(), kSettingsSection, kSettingsKey));
    // ProjectsFolder has no trailing separator and is joined by plain concatenation, so the name
    // needs a leading one: PROJECTS + "/demo".
    if (!workspace.ProjectName.isEmpty() && !workspace.ProjectName.startsWith(PathSeparator()))
        workspace.ProjectName.prepend(PathSeparator());

    CaptionRule rule = CaptionRule::StartWithoutProject;
    // A saved name whose folder is gone falls back to PROJECTS itself, the no-project state that
    // ProjectLineText reports.
    if (!workspace.ProjectName.isEmpty() && FolderExists(workspace.ProjectsFolder + workspace.ProjectName)) {
        workspace.ProjectFolder = workspace.ProjectsFolder + workspace.ProjectName;
        rule = CaptionRule::StartWithProject;
    } else {
        workspace.ProjectFolder = workspace.ProjectsFolder;
    }
    UpdateDocumentPaths(workspace);
    return SetProjectCaption(workspace, rule);
}

QStringList UpdaterPlaces(const Workspace& workspace, const QString& updaterFileName)
{
    return LookupPlaces(workspace.ExeFolder, workspace.WorkspaceFolder, updaterFileName);
}

QStringList FirmwarePlaces(const Workspace& workspace, const QString& firmwareFileName)
{
    const QString exeMaster =
        workspace.ExeFolder.isEmpty() ? QString() : JoinPath(workspace.ExeFolder, QStringLiteral("MASTER"));
    return LookupPlaces(exeMaster, workspace.MasterFolder, firmwareFileName);
}

void UpdateDocumentPaths(Workspace& workspace)
{
    const ProjectPaths paths(workspace.ProjectFolder);
    workspace.GeneralParametersPath = paths.GeneralParameters;
    workspace.VariablesPath = paths.Variables;
    workspace.PdoPath = paths.Pdo;
}

QString ApplyOpenedProject(Workspace& workspace)
{
    // The name is whatever follows ProjectsFolder in the picked path, leading separator included:
    // /w/PROJECTS and /w/PROJECTS/demo give "/demo".
    workspace.ProjectName = workspace.ProjectFolder.mid(workspace.ProjectsFolder.size());
    UpdateDocumentPaths(workspace);
    return SetProjectCaption(workspace, CaptionRule::AfterOpen);
}

QString ProjectLineText(const Workspace& workspace)
{
    // An empty folder, or PROJECTS itself, counts as no project chosen.
    if (workspace.ProjectFolder.isEmpty() || workspace.ProjectFolder == workspace.ProjectsFolder)
        return QStringLiteral("No project chosen: the documents are read and written directly in %1")
            .arg(workspace.ProjectsFolder);
    QString name = workspace.ProjectName;
    // The leading separator is dropped only for display; ProjectName itself is unchanged.
    if (name.startsWith(PathSeparator()))
        name.remove(0, 1);
    if (!FolderExists(workspace.ProjectFolder))
        return QStringLiteral("Project %1: its folder %2 no longer exists").arg(name, workspace.ProjectFolder);
    return QStringLiteral("Project %1 in %2").arg(name, workspace.ProjectFolder);
}

bool SaveWorkspace(const Workspace& workspace)
{
    return settingsfile::WriteValue(workspace.SettingsPath(), kSettingsSection, kSettingsKey, workspace.ProjectName);
}

} // namespace trellim
