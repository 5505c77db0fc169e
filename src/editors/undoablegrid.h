#pragma once

#include "editors/gridcelledit.h"
#include "editors/grideditcommand.h"

#include <QModelIndex>
#include <QObject>

class QAbstractItemView;
class QUndoStack;
class QWidget;

namespace trellim {

class GridClipboard;

// A grid whose every change of its cells is one step on its dialog's undo
// stack: a typed text, a paste (Ctrl+V) and a clear (Delete, Ctrl+X), with
// copying (Ctrl+C) beside them. Steps that change no cell are not kept.
class UndoableGrid : public QObject {
    Q_OBJECT

public:
    // Lives as long as view. apply sets the given cells' texts in the view's
    // model; it is what redo and undo call.
    UndoableGrid(QAbstractItemView* view, QUndoStack* stack, GridEditCommand::ApplyFunction apply);

    // One step named undoText: "Edit", "Paste" or "Clear". The view's model
    // hands the texts typed into its cells (its setData) to Edit as "Edit"
    // steps, which come back through apply.
    void Edit(const GridCellEdits& edits, const QString& undoText);

    GridClipboard* Clipboard() const { return clipboard_; }

private:
    QAbstractItemView* view_;
    QUndoStack* stack_;
    GridEditCommand::ApplyFunction apply_;
    GridClipboard* clipboard_;
};

// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, anywhere in window that no
// cell editor claims them.
void AddUndoShortcuts(QWidget& window, QUndoStack& stack);

} // namespace trellim
