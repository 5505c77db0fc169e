/*
 * Implements the show, save and accept flow shared by the document editors, around one undo stack
 * whose clean state marks the saved point. Each entry point calls EnsureContents before it reaches
 * the subclass's reading, checking, writing or field places.
 */
#include "documenteditor.h"

#include <QUndoStack>

namespace trellim {

DocumentEditor::DocumentEditor(QWidget* parent, Qt::WindowFlags flags, Placement placement)
    : FramedDialog(parent, flags, placement),
      undoStack_(new QUndoStack(this))
{}

DocumentEditor::~DocumentEditor() = default;

void DocumentEditor::FormShow()
{
    EnsureContents();
    // The stack is cleared before reading as well, so steps left from an earlier showing cannot
    // mix with the edits that reading makes.
    undoStack_->clear();
    ReadDocument();
    // Whatever reading did to the fields is where editing starts.
    undoStack_->clear();
}

bool DocumentEditor::Accept()
{
    EnsureContents();
    if (!Save())
        return false;
    accept();
    return true;
}

void DocumentEditor::FocusFinding(const Finding& finding)
{
    EnsureContents();
    trellim::FocusFinding(finding, places_);
}

bool DocumentEditor::Validate()
{
    const std::optional<Finding> fault = CheckValues();
    if (!fault)
        return true;
    ShowFinding(*fault, places_);
    return false;
}

bool DocumentEditor::HasUnsavedChanges()
{
    return !undoStack_->isClean();
}

bool DocumentEditor::SaveDocument()
{
    if (!Validate() || !WriteDocument())
        return false;
    // The stack is marked clean only after both the check and the write succeed, so
    // HasUnsavedChanges stays true after a failed save.
    undoStack_->setClean();
    return true;
}

} // namespace trellim
