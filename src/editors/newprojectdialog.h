#pragma once

#include "gui/dialogframe.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace trellim {

struct Workspace;

// Writes pargen.xml with the defaults into the current project; returns false when it could
// not, after telling the user why.
using GeneralParametersWriter = std::function<bool()>;

// "New project": asks for a name, creates the project folder with its bin folder under
// NewProjectParentFolder, makes it the current project and writes its first pargen.xml and
// an empty var.xml. Refused names and failures are reported; nothing is created outside the
// parent folder.
class NewProjectDialog : public FramedDialog {
    Q_OBJECT

public:
    explicit NewProjectDialog(Workspace* workspace, QWidget* parent = nullptr);
    ~NewProjectDialog() override;

    // How the new pargen.xml is written (the main window runs the general parameter dialog's
    // OK on its defaults). Without one, the default document is written directly.
    void SetGeneralParametersWriter(GeneralParametersWriter writer);

    const QString& NewProjectParentFolder() const { return newProjectParentFolder_; }
    void SetNewProjectParentFolder(const QString& folder) { newProjectParentFolder_ = folder; }
    const QString& NewProjectName() const { return newProjectName_; }
    bool NewProjectCanClose() const { return newProjectCanClose_; }

public Q_SLOTS:
    void FormShow() override;
    void CreateNewProject();
    void Cancel();

protected:
    void BuildContents() override;
    void done(int result) override;
    void reject() override;

private:
    Workspace* workspace_;
    GeneralParametersWriter generalParametersWriter_;
    QString newProjectParentFolder_;
    QString newProjectName_;
    bool newProjectCanClose_ = false;

    QLabel* nameLabel_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace trellim
