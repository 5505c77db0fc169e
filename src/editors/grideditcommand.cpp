/*
 * Records a list of grid edits as one undo step. The constructor reads each edited cell's current
 * EditRole text from the model as the before list, so it must run before the edits are applied.
 * redo and undo hand the after or the before list to apply_. ChangedCells drops the edits whose
 * text equals the cell's current text.
 */
#include "grideditcommand.h"

#include <QAbstractItemModel>

namespace trellim {

GridEditCommand::GridEditCommand(const QAbstractItemModel& model, GridCellEdits edits, ApplyFunction apply,
                                 const QString& text)
    : QUndoCommand(text),
      after_(std::move(edits)),
      apply_(std::move(apply))
{
    before_.reserve(after_.size());
    for (const GridCellEdit& edit : after_)
        before_.append(
            {edit.Row, edit.Column, model.data(model.index(edit.Row, edit.Column), Qt::EditRole).toString()});
}

void GridEditCommand::redo()
{
    apply_(after_);
}

void GridEditCommand::undo()
{
    apply_(before_);
}

GridCellEdits ChangedCells(const QAbstractItemModel& model, const GridCellEdits& edits)
{
    GridCellEdits changed;
    for (const GridCellEdit& edit : edits) {
        if (model.data(model.index(edit.Row, edit.Column), Qt::EditRole).toString() != edit.Text)
            changed.append(edit);
    }
    return changed;
}

} // namespace trellim
