/*
 * Turns every cell change of a grid view into one named step on an undo stack, whether the text
 * was typed, pasted or cleared, and gives a window its undo and redo shortcuts.
 */
#include "undoablegrid.h"

#include "editors/gridclipboard.h"

#include <QAbstractItemView>
#include <QAction>
#include <QUndoStack>
#include <QWidget>

namespace trellim {

// Parented to the view, so it is destroyed with it.
UndoableGrid::UndoableGrid(QAbstractItemView* view, QUndoStack* stack, GridEditCommand::ApplyFunction apply)
    : QObject(view),
      view_(view),
      stack_(stack),
      apply_(std::move(apply))
{
    // Clipboard changes go through Edit, so a whole paste or clear becomes one undo step named
    // after it.
    clipboard_ = new GridClipboard(view, [this](const GridCellEdits& edits, GridClipboard::Change change) {
        Edit(edits, change == GridClipboard::Change::Paste ? QStringLiteral("Paste") : QStringLiteral("Clear"));
    });
}

void UndoableGrid::Edit(const GridCellEdits& edits, const QString& undoText)
{
    GridCellEdits changed = ChangedCells(*view_->model(), edits);
    // When ChangedCells leaves nothing, no empty step is pushed.
    if (!changed.isEmpty())
        stack_->push(new GridEditCommand(*view_->model(), std::move(changed), apply_, undoText));
}

void AddUndoShortcuts(QWidget& window, QUndoStack& stack)
{
    QAction* undo = stack.createUndoAction(&window);
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    QAction* redo = stack.createRedoAction(&window);
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    window.addAction(undo);
    window.addAction(redo);
}

} // namespace trellim
