#pragma once

#include "editors/gridcelledit.h"
#include "gui/cellblock.h"

#include <QModelIndex>
#include <QObject>

#include <functional>

class QAbstractItemView;
class QKeyEvent;

namespace trellim {

// The spreadsheet keys of a table view: Ctrl+C copies the selected cells as
// a tab-separated block, Ctrl+V pastes such a block from the current cell
// (into its editable cells; a block whose filled cells reach past the
// model's last row or column is refused whole, with a message), Delete clears the
// selected editable cells, Ctrl+X copies and then clears them. Pastes and clears reach the owner as one list of
// edits through the apply function, so that each is a single undo step.
// Works on any view whose model gives its texts in Qt::EditRole.
class GridClipboard : public QObject {
    Q_OBJECT

public:
    enum class Change { Paste, Clear };
    using ApplyFunction = std::function<void(const GridCellEdits& edits, Change change)>;

    // Watches view's keys from now on; lives as long as the view.
    GridClipboard(QAbstractItemView* view, ApplyFunction apply);

    // The selected cells' block: the rectangle spanning the selection,
    // unselected cells inside it empty; the current cell when nothing is
    // selected.
    CellBlock SelectedBlock() const;
    // The edits that put block at (row, column): cells outside the model or
    // not editable are left out.
    GridCellEdits BlockEdits(const CellBlock& block, int row, int column) const;

    // Why block cannot be pasted at (row, column): a filled cell of it would
    // fall outside the model. Empty when it fits.
    QString OverflowText(const CellBlock& block, int row, int column) const;

    void Copy() const;
    void Paste();
    void ClearSelection();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(QKeyEvent* event);

    QAbstractItemView* view_;
    ApplyFunction apply_;
};

} // namespace trellim
