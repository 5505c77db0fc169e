#pragma once

#include "app/edspathasker.h"
#include "app/reportpathasker.h"
#include "documents/finding.h"
#include "editors/folderchooser.h"
#include "eds/edswriter.h"
#include "image/imagecomposer.h"
#include "workspace/workspace.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QLabel;
class QPushButton;

namespace trellim {

class AboutBox;
class CompareWindow;
class MapWindow;
class GeneralParameterDialog;
class NewProjectDialog;
class PdoSettingDialog;
class ProblemsPanel;
class SdoSettingDialog;
class UpdateDialog;

// The tool's only top-level window: six numbered steps, About and X, and
// under the steps the current project's problems.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // exeFolder: where MASTER, PROJECTS and the settings file live; empty
    // means the executable's own folder.
    explicit MainWindow(const QString& exeFolder = QString(), QWidget* parent = nullptr);
    // The workspace in workspaceFolder; the updater and the firmware are
    // looked for in exeFolder first.
    MainWindow(const QString& exeFolder, const QString& workspaceFolder, QWidget* parent = nullptr);
    ~MainWindow() override;

    const Workspace& workspace() const { return workspace_; }
    const ImageComposer& composer() const { return composer_; }
    UpdateDialog* updateDialog() const { return updateDialog_; }
    PdoSettingDialog* pdoSettingDialog() const { return pdoSettingDialog_; }
    SdoSettingDialog* sdoSettingDialog() const { return sdoSettingDialog_; }
    GeneralParameterDialog* generalParameterDialog() const { return generalParameterDialog_; }
    ProblemsPanel* problemsPanel() const { return problems_; }
    // The "Compare with..." window once a comparison has been made; nullptr before.
    CompareWindow* compareWindow() const { return compareWindow_; }
    // The "Map" window once it has been opened; nullptr before.
    MapWindow* mapWindow() const { return mapWindow_; }

    // Replaces the folder chooser behind "Open project" (tests).
    void SetFolderChooser(std::unique_ptr<FolderChooser> chooser);
    // Replaces the save dialog behind "Create EDS File" (tests).
    void SetEdsPathAsker(std::unique_ptr<EdsPathAsker> asker);
    // Replaces the save dialog behind "Report..." and what opens a written
    // report (the desktop's viewer; false when nothing opens it) (tests).
    void SetReportPathAsker(std::unique_ptr<ReportPathAsker> asker);
    void SetReportOpener(std::function<bool(const QString& path)> opener);

public Q_SLOTS:
    void NewProject();
    void OpenProject();
    // Steps 2 to 5; each first requires a project folder.
    void OpenGeneralParameters();
    void OpenSdoSetting();
    void OpenPdoSetting();
    void CreateEdsFile();
    void UpdateDevice();
    void ShowAbout();
    // The project report, PDF or HTML, where the user saves it.
    void ReportClick();
    // Picks another project folder and lists what differs from it to the open project.
    void CompareWithProject();
    // The picture of the project's mapping, in a window of its own.
    void OpenMap();
    void CloseWindow();
    // Opens the dialog that edits the finding's document with its field or
    // cell focused; nothing for a finding of another file.
    void OpenFinding(const trellim::Finding& finding);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The project check's findings for "Update Device": the problems panel's
    // when current, or else a check off the GUI thread while a modal box
    // says so; nullopt when the user cancels it.
    std::optional<Findings> CheckBeforeUpdate();
    void FormCreate(const QString& exeFolder, const QString& workspaceFolder);
    void FormClose();
    QPushButton* AddStepButton(const QString& name, const QString& caption, int step, int column,
                               void (MainWindow::*handler)());
    // Shows "Project not valid" and returns false when no project folder is open.
    bool RequireProjectFolder() const;
    void AddStepHint(const QString& text, int step);
    // Step 5 once a project folder is open: asks about what the EDS would carry, then where to
    // write it.
    void WriteEdsFile();
    // Sets the caption and the project line under the steps.
    void ShowCaption(const QString& caption);
    // Runs a dialog of the project; the problems follow what it saved.
    void RunProjectDialog(QDialog& dialog);
    // The problems panel under the steps, and the window's height around it:
    // an open list takes what the window grows by, a closed one fixes the height.
    void AddProblemsPanel();
    void FitProblemsPanel();
    // Places what follows the window's width and height.
    void LayOutToSize();
    // The size the window had when it was last closed, once the workspace is known.
    void RestoreWindowSize();
    // Step 5 names the errors that would stop it, step 6 every error of the
    // project, since it refuses to run while there is one.
    void ShowStepStops();
    // With no project chosen: the sentence to add to a message about the
    // documents the step needs, when one of them is missing; else empty.
    QString NoProjectHint(const QStringList& documentPaths) const;

    Workspace workspace_;
    std::unique_ptr<FolderChooser> folderChooser_;
    std::unique_ptr<EdsPathAsker> edsPathAsker_;
    std::unique_ptr<ReportPathAsker> reportPathAsker_;
    std::function<bool(const QString& path)> reportOpener_;
    EdsWriter edsWriter_;
    ImageComposer composer_;
    QLabel* projectLine_ = nullptr;
    QPushButton* compareButton_ = nullptr;
    CompareWindow* compareWindow_ = nullptr;
    QPushButton* edsButton_ = nullptr;
    QPushButton* updateButton_ = nullptr;
    QPushButton* reportButton_ = nullptr;
    QPushButton* mapButton_ = nullptr;
    MapWindow* mapWindow_ = nullptr;
    QPushButton* aboutButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QList<QLabel*> stepHints_;
    // The window's height the last time its problems list was open.
    int expandedHeight_ = 0;
    ProblemsPanel* problems_ = nullptr;
    NewProjectDialog* newProjectDialog_ = nullptr;
    AboutBox* aboutBox_ = nullptr;
    GeneralParameterDialog* generalParameterDialog_ = nullptr;
    SdoSettingDialog* sdoSettingDialog_ = nullptr;
    PdoSettingDialog* pdoSettingDialog_ = nullptr;
    UpdateDialog* updateDialog_ = nullptr;
    bool settingsSaved_ = false;
};

} // namespace trellim
