#pragma once

#include "documents/finding.h"
#include "gui/dialogframe.h"
#include "gui/findingplaces.h"

#include <optional>

class QUndoStack;

namespace trellim {

// The recipe the editors of the project's documents share. The base shows,
// accepts, focuses a finding and asks about unsaved changes; an editor
// supplies how to read its document, check and write what it shows, its
// values (Values and ShowValues of its own types) and its field places.
//
// Every edit is a step on the editor's undo stack: the editor has unsaved
// changes exactly when the stack is not at its clean state, which a showing
// and a save set.
class DocumentEditor : public FramedDialog {
    Q_OBJECT

public:
    DocumentEditor(QWidget* parent, Qt::WindowFlags flags, Placement placement);
    ~DocumentEditor() override;

    QUndoStack* UndoStack() const { return undoStack_; }

    // Puts the focus on the field or cell of a finding about this dialog's document, as a
    // failed check does, without a message: the main window opens the dialog at a problem.
    void FocusFinding(const Finding& finding);

public Q_SLOTS:
    // Reads the document into the fields (ReadDocument), with nothing to save.
    void FormShow() final;
    // OK: saves as Ctrl+S does and closes with OK. Returns false, keeping the dialog open,
    // when nothing was saved.
    bool Accept();

protected:
    // Shows the document as far as it can be read, telling the user when it
    // cannot be read whole. Edits it makes are not steps.
    virtual void ReadDocument() = 0;
    // The first fault of what the dialog shows; nullopt when every check passes.
    virtual std::optional<Finding> CheckValues() = 0;
    // Writes what the dialog shows; false, the user told why, when nothing was written.
    virtual bool WriteDocument() = 0;

    // Where the fields and cells of findings are; the editor fills it in.
    FindingPlaces& Places() { return places_; }
    // True when every check passes; otherwise shows the first fault in an error box and
    // puts the focus on its field or cell.
    bool Validate();

    bool HasUnsavedChanges() final;
    // Validate, then WriteDocument; the stack is clean after a write.
    bool SaveDocument() final;

private:
    QUndoStack* undoStack_;
    FindingPlaces places_;
};

} // namespace trellim
