/*
 * Runs the new-project dialog. The constructor builds a name field over an OK/Cancel row, and
 * FormShow resets the field each time the dialog is shown. OK runs CreateNewProject, which checks
 * the name and the parent folder and has CreateProject make the folder and its documents. Once the
 * folder exists, it makes the project current in the workspace. The flag newProjectCanClose_ gates
 * done, so a refused name or a folder that could not be made keeps the dialog open. Cancel, Escape
 * and the close request set the flag before rejecting.
 */
#include "newprojectdialog.h"

#include "gui/guardedaction.h"
#include "gui/messages.h"
#include "workspace/folders.h"
#include "workspace/newproject.h"
#include "workspace/projectpaths.h"
#include "workspace/workspace.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace trellim {

namespace {

constexpr int kClientWidth = 319;
constexpr int kClientHeight = 91;

} // namespace

NewProjectDialog::NewProjectDialog(Workspace* workspace, QWidget* parent)
    : FramedDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint, Placement::CentreOfScreen),
      workspace_(workspace)
{
    setObjectName(QStringLiteral("TFsaveproj"));
    setWindowTitle(QStringLiteral("New project"));
    setFont(DialogFont());
    setModal(true);

    nameLabel_ = new QLabel(QStringLiteral("Project name"), this);
    nameLabel_->setObjectName(QStringLiteral("Label1"));
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("Edit1"));
    nameLabel_->setBuddy(nameEdit_);

    const OkCancelRow buttons =
        MakeOkCancelRow(this, QStringLiteral("bitbtn1"), QStringLiteral("bitbtn2"), {.EnterPressesOk = true});
    okButton_ = buttons.Ok;
    cancelButton_ = buttons.Cancel;
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(10, 8, 10, 8);
    main->setSpacing(4);
    main->addWidget(nameLabel_);
    main->addWidget(nameEdit_);
    main->addStretch();
    main->addLayout(buttons.Layout);
    // The size is fixed, so the stretch above the buttons takes whatever height the label, the
    // edit and the button row leave.
    setFixedSize(kClientWidth, kClientHeight);

    // OK does not close the dialog by itself: CreateNewProject decides whether to accept.
    OnClicked(okButton_, [this] { CreateNewProject(); });
    SetOkButton(okButton_, false);
    connect(cancelButton_, &QPushButton::clicked, this, &NewProjectDialog::Cancel);
}

NewProjectDialog::~NewProjectDialog() = default;

void NewProjectDialog::BuildContents()
{
    AddOkCancelIcons(okButton_, cancelButton_);
}

void NewProjectDialog::SetGeneralParametersWriter(GeneralParametersWriter writer)
{
    generalParametersWriter_ = std::move(writer);
}

void NewProjectDialog::FormShow()
{
    setWindowTitle(QStringLiteral("New project"));
    // Both the edit and newProjectName_ are cleared, so a name from an earlier showing is neither
    // offered again nor returned by NewProjectName after a cancel.
    nameEdit_->clear();
    newProjectName_.clear();
    nameLabel_->show();
    nameEdit_->setFocus(Qt::OtherFocusReason);
}

void NewProjectDialog::CreateNewProject()
{
    // Set first, and each refusal below sets it back to false before returning; the dialog closes
    // only when the flag is true.
    newProjectCanClose_ = true;
    newProjectName_ = nameEdit_->text();

    // A name that is a path could create folders outside the parent folder or nested ones.
    if (!IsProjectFolderName(newProjectName_)) {
        Messages::Plain(QStringLiteral("Name project not valid"));
        newProjectCanClose_ = false;
        return;
    }
    if (newProjectParentFolder_.isEmpty()) {
        // Joined to nothing, the name would land in the file system's root.
        Messages::Error(QStringLiteral("No folder for new projects is set."));
        newProjectCanClose_ = false;
        return;
    }
    // The name has passed IsProjectFolderName, so the project folder is one level under the parent
    // folder.
    const QString folder = JoinPath(newProjectParentFolder_, newProjectName_);
    NewProjectSteps steps;
    // The project is current from here on, even when a document below cannot be written:
    // the user can then fix the cause and save from the editors.
    steps.FolderCreated = [this, &folder](const ProjectPaths&) {
        // Runs only once CreateProject reports the folder made; from then on the workspace points
        // at the new project and its document paths.
        workspace_->ProjectName = newProjectName_;
        workspace_->ProjectFolder = folder;
        UpdateDocumentPaths(*workspace_);
    };
    // Without a writer the step is left unset.
    if (generalParametersWriter_)
        steps.WriteGeneralParameters = [this](const ProjectPaths&) { return generalParametersWriter_(); };

    const NewProjectOutcome outcome = CreateProject(folder, steps);
    // Only a Created folder goes on. AlreadyExists and NotCreated keep the dialog open so the user
    // can change the name or fix the cause.
    switch (outcome.Folder) {
    case NewProjectFolder::AlreadyExists:
        Messages::Plain(QStringLiteral("Name project not valid because directory already exists"));
        newProjectCanClose_ = false;
        return;
    case NewProjectFolder::NotCreated:
        Messages::Error(QStringLiteral("Cannot create folder \"%1\". %2").arg(folder, outcome.FolderReason));
        newProjectCanClose_ = false;
        return;
    case NewProjectFolder::Created:
        break;
    }
    // Failures of later steps undo neither the folder nor the workspace change; each is shown, and
    // the dialog still accepts.
    for (const Finding& failure : outcome.Failures)
        Messages::Error(failure.Message);

    newProjectCanClose_ = true;
    accept();
}

void NewProjectDialog::Cancel()
{
    newProjectCanClose_ = true;
    // The base class's reject is called directly; calling this class's reject would come back into
    // Cancel.
    QDialog::reject();
}

void NewProjectDialog::reject()
{
    // Escape and the window's close request act as Cancel.
    Cancel();
}

// Every close, accept or reject, arrives here; while the flag is false the request is dropped and
// the dialog stays up.
void NewProjectDialog::done(int result)
{
    if (newProjectCanClose_)
        QDialog::done(result);
}

} // namespace trellim
