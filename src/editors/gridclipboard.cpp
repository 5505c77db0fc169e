/*
 * Gives a table view spreadsheet copy, cut, paste and delete keys by filtering the view's key
 * events. Copy turns the bounding rectangle of the selection into a CellBlock and puts its text on
 * the clipboard. Paste parses the clipboard text, refuses the whole block when OverflowText finds
 * a filled cell outside the model, and otherwise turns it into edits with BlockEdits.
 * ClearSelection makes edits with empty texts. Pastes and clears only read the model: their edits
 * go as one list to apply_, which makes the change.
 */
#include "gridclipboard.h"

#include "gui/messages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include <algorithm>

namespace trellim {

GridClipboard::GridClipboard(QAbstractItemView* view, ApplyFunction apply)
    : QObject(view),
      view_(view),
      apply_(std::move(apply))
{
    // The object is the view's child, so the filter goes away with the view.
    view_->installEventFilter(this);
}

CellBlock GridClipboard::SelectedBlock() const
{
    const QAbstractItemModel* model = view_->model();
    // selectedIndexes has no set order, so the bounds come from a scan of all the cells.
    QModelIndexList cells = view_->selectionModel()->selectedIndexes();
    if (cells.isEmpty() && view_->currentIndex().isValid())
        cells.append(view_->currentIndex());
    if (cells.isEmpty())
        return {};
    int top = cells.first().row(), bottom = top, left = cells.first().column(), right = left;
    for (const QModelIndex& cell : cells) {
        top = std::min(top, cell.row());
        bottom = std::max(bottom, cell.row());
        left = std::min(left, cell.column());
        right = std::max(right, cell.column());
    }
    // Selected cells (2,1) and (4,3) give a 3x3 block with only [0][0] and [2][2] filled.
    CellBlock block(bottom - top + 1, QStringList(right - left + 1));
    for (const QModelIndex& cell : cells)
        block[cell.row() - top][cell.column() - left] = model->data(cell, Qt::EditRole).toString();
    return block;
}

GridCellEdits GridClipboard::BlockEdits(const CellBlock& block, int row, int column) const
{
    const QAbstractItemModel* model = view_->model();
    GridCellEdits edits;
    // Rows and columns past the model's end are cut off: a 5-row block at row 8 of a 10-row model
    // yields rows 8 and 9 only.
    const int rows = std::min(static_cast<int>(block.size()), model->rowCount() - row);
    for (int r = 0; r < rows; ++r) {
        const QStringList& cells = block[r];
        const int columns = std::min(static_cast<int>(cells.size()), model->columnCount() - column);
        for (int c = 0; c < columns; ++c) {
            // A cell that is not editable is skipped; the rest of the block still lands at its own
            // offsets.
            if (model->flags(model->index(row + r, column + c)) & Qt::ItemIsEditable)
                edits.append({row + r, column + c, cells[c]});
        }
    }
    return edits;
}

void GridClipboard::Copy() const
{
    const CellBlock block = SelectedBlock();
    if (!block.isEmpty())
        QGuiApplication::clipboard()->setText(CellBlockText(block));
}

QString GridClipboard::OverflowText(const CellBlock& block, int row, int column) const
{
    const QAbstractItemModel* model = view_->model();
    const int roomBelow = model->rowCount() - row;
    const int roomRight = model->columnCount() - column;
    int rows = 0, columns = 0; // the block's extent, counting filled cells only
    for (int r = 0; r < block.size(); ++r) {
        for (int c = 0; c < block[r].size(); ++c) {
            if (block[r][c].isEmpty())
                continue;
            // Empty cells do not count: a 3-row block whose last row is empty needs only 2 rows of
            // room.
            rows = std::max(rows, r + 1);
            columns = std::max(columns, c + 1);
        }
    }
    if (rows > roomBelow)
        return QStringLiteral("The copied block has %1 rows, but only %2 fit from row %3 to the end of the table; "
                              "nothing was pasted.")
            .arg(rows)
            .arg(roomBelow)
            .arg(model->headerData(row, Qt::Vertical).toString());
    if (columns > roomRight)
        return QStringLiteral("The copied block has %1 columns, but only %2 fit from column \"%3\" to the right edge "
                              "of the table; nothing was pasted.")
            .arg(columns)
            .arg(roomRight)
            .arg(model->headerData(column, Qt::Horizontal).toString());
    return {};
}

void GridClipboard::Paste()
{
    const QModelIndex at = view_->currentIndex();
    if (!at.isValid())
        return;
    const CellBlock block = ParseCellBlock(QGuiApplication::clipboard()->text());
    // Checked before any edit is built, so a refused block changes nothing.
    if (const QString overflow = OverflowText(block, at.row(), at.column()); !overflow.isEmpty()) {
        Messages::Error(overflow);
        return;
    }
    const GridCellEdits edits = BlockEdits(block, at.row(), at.column());
    if (!edits.isEmpty())
        apply_(edits, Change::Paste);
}

void GridClipboard::ClearSelection()
{
    const QAbstractItemModel* model = view_->model();
    // The same fallback to the current cell as SelectedBlock.
    QModelIndexList cells = view_->selectionModel()->selectedIndexes();
    if (cells.isEmpty() && view_->currentIndex().isValid())
        cells.append(view_->currentIndex());
    GridCellEdits edits;
    for (const QModelIndex& cell : cells) {
        if (model->flags(cell) & Qt::ItemIsEditable)
            edits.append({cell.row(), cell.column(), QString()});
    }
    if (!edits.isEmpty())
        apply_(edits, Change::Clear);
}

bool GridClipboard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view_)
        return false;
    // While a cell editor has the focus, its keys are its own.
    const QWidget* focus = QApplication::focusWidget();
    // Events of the cell editor's own widgets never reach here; this check covers keys sent to the
    // view while an editor inside it holds the focus.
    if (focus && focus != view_ && view_->isAncestorOf(focus))
        return false;
    // Claim the keys before window shortcuts and before the view's own
    // Ctrl+C, which copies the current cell only.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The Delete key alone clears: QKeySequence::Delete also means Ctrl+D
        // under X11 desktops, which the SDO grid uses for fill down.
        const bool ours =
            key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste)
            || (key->key() == Qt::Key_Delete && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier);
        if (!ours)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepting ShortcutOverride keeps a window shortcut from firing, so Qt then sends the
            // key as a KeyPress, which comes through this filter again.
            event->accept();
            return true;
        }
        return HandleKey(key);
    }
    return false;
}

bool GridClipboard::HandleKey(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (event->matches(QKeySequence::Cut)) {
        Copy();
        ClearSelection();
    } else if (event->matches(QKeySequence::Paste)) {
        Paste();
    } else {
        // Only a bare Delete gets here.
        ClearSelection();
    }
    return true;
}

} // namespace trellim
