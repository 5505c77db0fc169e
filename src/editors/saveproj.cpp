/*
 * A modal dialog that asks for a new project's name and creates the project folder inside the
 * folder held in newProjectParentFolder_. FormShow clears the entry each time the dialog opens. OK
 * runs BitBtn1Click, which checks the name and the parent folder, then calls CreateProject with
 * two steps: one makes the workspace point at the new project once the folder exists, and the
 * other, only if a writer was set, writes the general parameters. Closing goes through done(),
 * which refuses to close while newProjectCanClose_ is false. Cancel, Escape and the window's close
 * request all set that flag to true first.
 */
#include "saveproj.h"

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

// The fixed client size, applied by setFixedSize in the constructor.
constexpr int kClientWidth = 319;
constexpr int kClientHeight = 91;

} // namespace

TFsaveproj::TFsaveproj(Workspace* workspace, QWidget* parent)
    : FramedDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint, Placement::CentreOfScreen),
      workspace_(workspace)
{
    setObjectName(QStringLiteral("TFsaveproj"));
    setWindowTitle(QStringLiteral("New project"));
    setFont(DialogFont());
    setModal(true);

    label1_ = new QLabel(QStringLiteral("Project name"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    edit1_ = new QLineEdit(this);
    edit1_->setObjectName(QStringLiteral("Edit1"));
    label1_->setBuddy(edit1_);

    const OkCancelRow buttons = MakeOkCancelRow(this, QStringLiteral("bitbtn1"), QStringLiteral("bitbtn2"),
                                                {.EnterPressesOk = true});
    bitbtn1_ = buttons.Ok;
    bitbtn2_ = buttons.Cancel;
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(10, 8, 10, 8);
    main->setSpacing(4);
    main->addWidget(label1_);
    main->addWidget(edit1_);
    main->addStretch();
    main->addLayout(buttons.Layout);
    setFixedSize(kClientWidth, kClientHeight);

    OnClicked(bitbtn1_, [this] { BitBtn1Click(); });
    SetOkButton(bitbtn1_, false);
    connect(bitbtn2_, &QPushButton::clicked, this, &TFsaveproj::BitBtn2Click);
}

TFsaveproj::~TFsaveproj() = default;

void TFsaveproj::BuildContents()
{
    AddOkCancelIcons(bitbtn1_, bitbtn2_);
}

// Once this is set, CreateProject gets the writer as its WriteGeneralParameters step; if it is
// never set, that step stays unset.
void TFsaveproj::SetGeneralParametersWriter(GeneralParametersWriter writer)
{
    generalParametersWriter_ = std::move(writer);
}

// Clears the edit and the stored name so that a name typed on an earlier showing does not carry
// over.
void TFsaveproj::FormShow()
{
    setWindowTitle(QStringLiteral("New project"));
    edit1_->clear();
    newProjectName_.clear();
    label1_->show();
    edit1_->setFocus(Qt::OtherFocusReason);
}

void TFsaveproj::BitBtn1Click()
{
    // done() reads this flag; each failed check below sets it to false before returning.
    newProjectCanClose_ = true;
    newProjectName_ = edit1_->text();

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
    const QString folder = JoinPath(newProjectParentFolder_, newProjectName_);
    NewProjectSteps steps;
    // The project is current from here on, even when a document below cannot be written:
    // the user can then fix the cause and save from the editors.
    steps.FolderCreated = [this, &folder](const ProjectPaths&) {
        workspace_->ProjectName = newProjectName_;
        workspace_->ProjectFolder = folder;
        UpdateDocumentPaths(*workspace_);
    };
    if (generalParametersWriter_)
        steps.WriteGeneralParameters = [this](const ProjectPaths&) { return generalParametersWriter_(); };

    // Only a Created folder goes on; a folder that already exists or could not be made leaves the
    // dialog open so the user can pick another name.
    const NewProjectOutcome outcome = CreateProject(folder, steps);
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
    // Failures from the later steps are shown one box each but do not stop the close, because the
    // folder exists and is already the current project.
    for (const Finding& failure : outcome.Failures)
        Messages::Error(failure.Message);

    newProjectCanClose_ = true;
    accept();
}

void TFsaveproj::BitBtn2Click()
{
    // Setting the flag to true first means a refusal left by a failed OK cannot keep Cancel from
    // closing.
    newProjectCanClose_ = true;
    QDialog::reject();
}

void TFsaveproj::reject()
{
    // Escape and the window's close request act as Cancel.
    BitBtn2Click();
}

bool TFsaveproj::FormCloseQuery() const
{
    return newProjectCanClose_;
}

// Both accept() and the reject path end here, so this flag check gates every way the dialog can
// close.
void TFsaveproj::done(int result)
{
    if (FormCloseQuery())
        QDialog::done(result);
}

} // namespace trellim
