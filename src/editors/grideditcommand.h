#pragma once

#include "editors/gridcelledit.h"

#include <QUndoCommand>

#include <functional>

class QAbstractItemModel;

namespace trellim {

// One undoable change of a table's cells: an edited cell, a paste or a
// clear. The texts before the change are read from the model when the
// command is made; redo and undo hand the new or the old texts to apply.
class GridEditCommand : public QUndoCommand {
public:
    using ApplyFunction = std::function<void(const GridCellEdits&)>;

    GridEditCommand(const QAbstractItemModel& model, GridCellEdits edits, ApplyFunction apply, const QString& text);

    void redo() override;
    void undo() override;

private:
    GridCellEdits after_;
    GridCellEdits before_;
    ApplyFunction apply_;
};

// The edits that change a cell's text; unchanged cells are left out.
GridCellEdits ChangedCells(const QAbstractItemModel& model, const GridCellEdits& edits);

} // namespace trellim
