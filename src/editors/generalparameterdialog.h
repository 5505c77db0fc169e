#pragma once

#include "documents/generalparameters.h"
#include "gui/dialogframe.h"
#include "gui/findingplaces.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace trellim {

class ClampingSpinBox;
struct Workspace;

// "General Parameter": edits pargen.xml of the current project. Each showing starts from the
// defaults, reads the document over them, and OK checks every typed value and writes the whole
// document. The new project dialog also runs SetGeneralParameterDefaults and OK on it while it
// is hidden. The document's path is read from the workspace at each use: it changes with the
// project.
class GeneralParameterDialog : public FramedDialog {
    Q_OBJECT

public:
    explicit GeneralParameterDialog(const Workspace* workspace, QWidget* parent = nullptr);
    ~GeneralParameterDialog() override;

    // The fields as plain values, and back. ShowValues does not run the Sync rule.
    // Like every call below that needs the fields, they make them when no showing has yet.
    GeneralParameters Values();
    void ShowValues(const GeneralParameters& values);

    // Set once a showing has read its document; only then does the Sync rule act.
    bool SyncRuleArmed() const { return syncRuleArmed_; }
    // Puts the focus on the field or cell of a finding about this dialog's document, as a
    // failed check does, without a message: the main window opens the dialog at a problem.
    void FocusFinding(const Finding& finding);

public Q_SLOTS:
    void FormShow() override;
    void ApplySyncRule();
    // OK: saves as Ctrl+S does and closes with OK. Returns false, keeping the dialog open,
    // when nothing was saved.
    bool Accept();
    void SetGeneralParameterDefaults();
    // True when every check passes; otherwise shows the first failure in an error box and
    // puts the focus into its field.
    bool ValidateGeneralParameters();

protected:
    void BuildContents() override;
    bool HasUnsavedChanges() override { return Values() != shownValues_; }
    // Checks every typed value and writes pargen.xml; on a failed check or write it shows
    // why, puts the focus on the field and keeps the values as typed.
    bool SaveDocument() override;

private:
    void BuildLayout();
    void RegisterFieldPlaces();

    const Workspace* workspace_;
    FindingPlaces places_;
    bool syncRuleArmed_ = false;
    GeneralParameters shownValues_;

    ClampingSpinBox* seDevId_ = nullptr;
    QComboBox* cbCanBaud_ = nullptr;
    QCheckBox* cbOaS_ = nullptr;
    QCheckBox* cbNetStart_ = nullptr;
    QLineEdit* eNsDelay_ = nullptr;
    QCheckBox* cbSync_ = nullptr;
    ClampingSpinBox* seTt_ = nullptr;
    QCheckBox* cbAutoTpdo_ = nullptr;
    std::array<QLineEdit*, 4> eIp_{};
    std::array<QLineEdit*, 4> eSm_{};
    QCheckBox* cbGat_ = nullptr;
    std::array<QLineEdit*, 4> eGat_{};
    QLineEdit* ePort_ = nullptr;
    QLineEdit* eTime_ = nullptr;
    QLineEdit* eDelayTpdoMr_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace trellim
