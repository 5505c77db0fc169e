#pragma once

#include "documents/generalparameters.h"
#include "editors/documenteditor.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace trellim {

class ClampingSpinBox;
class ElidingLabel;
struct Workspace;

// "General Parameter": edits pargen.xml of the current project. Each showing starts from the
// defaults, reads the document over them, and OK checks every typed value and writes the whole
// document. The new project dialog also runs SetGeneralParameterDefaults and OK on it while it
// is hidden. The document's path is read from the workspace at each use: it changes with the
// project.
//
// Every change of a field's value is a step on the undo stack (the values before and after
// it), so that the dialog tells unsaved changes as the grid editors do. The dialog has no
// undo keys of its own: Ctrl+Z in a text field undoes the field's typing.
class GeneralParameterDialog : public DocumentEditor {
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

public Q_SLOTS:
    void ApplySyncRule();
    void SetGeneralParameterDefaults();

protected:
    void BuildContents() override;
    // The defaults, then pargen.xml over them; a document that cannot be read leaves the
    // defaults and says why. Values the reading rules replaced are named in the FallbackLine.
    void ReadDocument() override;
    // The first fault of the typed values, a spin box's text first brought into its range.
    std::optional<Finding> CheckValues() override;
    // Writes pargen.xml; on a failed write it says why and keeps the values as typed.
    bool WriteDocument() override;

private:
    void BuildLayout();
    void RegisterFieldPlaces();
    // Makes each change of a field's value outside ShowValues a step (RecordEdit).
    void FollowEdits();
    void RecordEdit();
    // Shows line (prefixed with the document's name) under the outside-change line, or hides
    // the line when it is empty.
    void ShowFallbackLine(const QString& line);

    const Workspace* workspace_;
    bool syncRuleArmed_ = false;
    bool showing_ = false;       // ShowValues is setting the fields
    GeneralParameters recorded_; // the fields as of the latest step or ShowValues

    ClampingSpinBox* deviceId_ = nullptr;
    QComboBox* baudRate_ = nullptr;
    QCheckBox* operationalAtStart_ = nullptr;
    QCheckBox* networkStart_ = nullptr;
    QLineEdit* networkStartDelay_ = nullptr;
    QCheckBox* tpdoOnSync_ = nullptr;
    ClampingSpinBox* transmissionType_ = nullptr;
    QCheckBox* tpdoOnChange_ = nullptr;
    std::array<QLineEdit*, 4> ipAddress_{};
    std::array<QLineEdit*, 4> subnetMask_{};
    QCheckBox* gatewayEnabled_ = nullptr;
    std::array<QLineEdit*, 4> gateway_{};
    QLineEdit* port_ = nullptr;
    QLineEdit* timeOut_ = nullptr;
    QLineEdit* tpdoModbusDelay_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    // Which shown values are not what pargen.xml holds (one line, whole in its tooltip);
    // hidden when every value was read.
    ElidingLabel* fallbackLine_ = nullptr;
};

} // namespace trellim
