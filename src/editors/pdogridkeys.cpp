/*
 * Gives a QTableWidget spreadsheet-style copy, paste and delete keys. CopyGridCells and
 * ClearGridCells walk the selected ranges, and PasteGridCells lays a parsed block down from the
 * current cell. Text goes out through CellBlockText and comes in through ParseCellBlock. GridKeys
 * filters key presses on the grid itself, maps Copy, Paste and a bare Delete to these functions
 * and consumes those keys; every other event passes on.
 */
#include "pdogridkeys.h"

#include "gui/cellblock.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTableWidget>

#include <algorithm>
#include <climits>

namespace trellim {

namespace {

bool IsEditable(const QTableWidget& grid, int row, int column)
{
    const QTableWidgetItem* item = grid.item(row, column);
    // A cell without an item takes the grid's default flags, which allow editing.
    return !item || (item->flags() & Qt::ItemIsEditable);
}

// A cell without an item gets a new one, which the grid takes ownership of.
void SetCellText(QTableWidget& grid, int row, int column, const QString& text)
{
    if (QTableWidgetItem* item = grid.item(row, column))
        item->setText(text);
    else
        grid.setItem(row, column, new QTableWidgetItem(text));
}

} // namespace

QString CopyGridCells(const QTableWidget& grid)
{
    const QList<QTableWidgetSelectionRange> ranges = grid.selectedRanges();
    if (ranges.isEmpty())
        return QString();
    // The bounding rectangle of all ranges. For example, ranges over rows 1–2 and row 5 give rows
    // 1 to 5, and rows 3 and 4 copy as empty lines.
    int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
    for (const QTableWidgetSelectionRange& range : ranges) {
        top = std::min(top, range.topRow());
        left = std::min(left, range.leftColumn());
        bottom = std::max(bottom, range.bottomRow());
        right = std::max(right, range.rightColumn());
    }
    CellBlock block;
    for (int row = top; row <= bottom; ++row) {
        QStringList cells;
        for (int column = left; column <= right; ++column) {
            const QTableWidgetItem* item = grid.item(row, column);
            // A cell inside the rectangle but outside every range, or without an item, copies as
            // empty text, so the columns keep their places.
            cells.append(item && item->isSelected() ? item->text() : QString());
        }
        block.append(cells);
    }
    return CellBlockText(block);
}

void PasteGridCells(QTableWidget& grid, const QString& text)
{
    // With no current cell (-1), the block starts at row or column 0.
    const int top = std::max(grid.currentRow(), 0);
    const int left = std::max(grid.currentColumn(), 0);
    const CellBlock block = ParseCellBlock(text);
    for (qsizetype r = 0; r < block.size(); ++r) {
        const int row = top + static_cast<int>(r);
        // Rows and columns past the grid's end are cut off; the grid is never enlarged.
        if (row >= grid.rowCount())
            break;
        for (qsizetype c = 0; c < block[r].size(); ++c) {
            const int column = left + static_cast<int>(c);
            if (column >= grid.columnCount())
                break;
            // A read-only cell keeps its text while the rest of the row still pastes, so the block
            // stays aligned.
            if (IsEditable(grid, row, column))
                SetCellText(grid, row, column, block[r][c]);
        }
    }
}

void ClearGridCells(QTableWidget& grid)
{
    for (const QTableWidgetSelectionRange& range : grid.selectedRanges()) {
        for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
            for (int column = range.leftColumn(); column <= range.rightColumn(); ++column) {
                // Cells without an item are already empty and are skipped rather than given one; a
                // cell in several ranges is just emptied again.
                if (QTableWidgetItem* item = grid.item(row, column); item && IsEditable(grid, row, column))
                    item->setText(QString());
            }
        }
    }
}

GridKeys::GridKeys(QTableWidget* grid) : QObject(grid), grid_(grid)
{
    // The filter is parented to the grid, so it is destroyed with the grid it watches.
    grid->installEventFilter(this);
}

bool GridKeys::eventFilter(QObject* watched, QEvent* event)
{
    // An open cell editor gets its keys itself; only the grid's own are watched.
    if (watched != grid_ || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(CopyGridCells(*grid_));
        return true;
    }
    if (key->matches(QKeySequence::Paste)) {
        PasteGridCells(*grid_, QApplication::clipboard()->text());
        return true;
    }
    // Only a bare Delete clears; Delete with any modifier goes on to the grid.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
        ClearGridCells(*grid_);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace trellim
