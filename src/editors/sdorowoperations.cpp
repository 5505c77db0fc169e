/*
 * Adds the grid's row commands (insert, delete, move up and down, fill down, fill series) as
 * actions in the grid's context menu, each with widget shortcuts. Each command copies every cell
 * of the model into a Table and builds the wanted table by rearranging that copy. It then passes
 * only the differing cells to UndoableGrid::Edit under one undo name, so the row count never
 * changes and each command is a single undo step. The bounding Span of the selected cells decides
 * which rows a command covers. After an edit, SelectRows or setCurrentIndex moves the selection to
 * follow the rows.
 */
#include "sdorowoperations.h"

#include "documents/integertext.h"
#include "documents/sdochecks.h"
#include "editors/sdotablemodel.h"
#include "editors/undoablegrid.h"
#include "gui/messages.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <set>

namespace trellim {

namespace {

// Every column moves with its row, the format columns included.
constexpr int kColumns = SdoGridColumnCount;

using Table = QList<QStringList>;

// Bounding box of a set of cells. SpanOf sets all four sides from the first cell on, so a Top of
// -1 alone means no cell.
struct Span {
    int Top = -1;
    int Bottom = -1;
    int Left = -1;
    int Right = -1;
    bool IsEmpty() const { return Top < 0; }
};

// The selected cells, or the current cell when none is selected.
QModelIndexList SelectedCells(const QTableView& grid)
{
    QModelIndexList cells = grid.selectionModel()->selectedIndexes();
    if (cells.isEmpty() && grid.currentIndex().isValid())
        cells.append(grid.currentIndex());
    return cells;
}

// The first cell sets Top and Left through the -1 test, and later cells widen the box, while any
// valid row or column exceeds the -1 in Bottom and Right. For example, cells (4,2) and (2,5) give
// Top 2, Bottom 4, Left 2, Right 5.
Span SpanOf(const QModelIndexList& cells)
{
    Span span;
    for (const QModelIndex& cell : cells) {
        span.Top = span.Top < 0 ? cell.row() : std::min(span.Top, cell.row());
        span.Bottom = std::max(span.Bottom, cell.row());
        span.Left = span.Left < 0 ? cell.column() : std::min(span.Left, cell.column());
        span.Right = std::max(span.Right, cell.column());
    }
    return span;
}

// Holds rowCount rows of kColumns texts each. The commands rearrange copies of it and compare them
// against it.
Table TableOf(const SdoTableModel& model)
{
    Table table;
    table.reserve(model.rowCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < kColumns; ++column)
            cells.append(model.Text(row, column));
        table.append(cells);
    }
    return table;
}

bool IsBlankRow(const QStringList& cells)
{
    return std::all_of(cells.cbegin(), cells.cend(), [](const QString& cell) { return cell.trimmed().isEmpty(); });
}

// The cells of rows first to last whose texts differ between the tables.
GridCellEdits Differences(const Table& before, const Table& after, int first, int last)
{
    GridCellEdits edits;
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            // Only changed cells become edits. A range whose texts end up the same gives an empty
            // list.
            if (before[row][column] != after[row][column])
                edits.append({row, column, after[row][column]});
        }
    }
    return edits;
}

QString RowsText(int count)
{
    return count == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(count);
}

} // namespace

// Parented to the grid, so the operations and their actions go when the grid does.
SdoRowOperations::SdoRowOperations(QTableView* grid, SdoTableModel* model, UndoableGrid* undoableGrid)
    : QObject(grid),
      grid_(grid),
      model_(model),
      undoableGrid_(undoableGrid)
{
    insert_ = AddAction(
        QStringLiteral("&Insert rows above"), QStringLiteral("Inserts as many empty rows as are selected, above them"),
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::Key_Insert)}, &SdoRowOperations::InsertRowsAbove);
    delete_ =
        AddAction(QStringLiteral("&Delete rows"), QStringLiteral("Deletes the selected rows; the rows below move up"),
                  {QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::Key_Delete)},
                  &SdoRowOperations::DeleteSelectedRows);
    moveUp_ = AddAction(QStringLiteral("Move rows &up"), QStringLiteral("Moves the selected rows one row up"),
                        {QKeySequence(Qt::ALT | Qt::Key_Up)}, &SdoRowOperations::MoveRowsUp);
    moveDown_ = AddAction(QStringLiteral("Move rows do&wn"), QStringLiteral("Moves the selected rows one row down"),
                          {QKeySequence(Qt::ALT | Qt::Key_Down)}, &SdoRowOperations::MoveRowsDown);
    // Divides the row commands from the fill commands in the context menu. It is owned by this
    // object like the actions.
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    grid_->addAction(separator);
    fillDown_ = AddAction(
        QStringLiteral("&Fill down"),
        QStringLiteral("The selected cells take the texts of the top row (of the row above when one row is selected)"),
        {QKeySequence(Qt::CTRL | Qt::Key_D)}, &SdoRowOperations::FillDown);
    fillSeries_ =
        AddAction(QStringLiteral("Fill &series"),
                  QStringLiteral("As Fill down, but CANOpen Index counts up by one and Address Word follows on "
                                 "from the row above (its word plus its quantity)"),
                  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)}, &SdoRowOperations::FillSeries);
    // With ActionsContextMenu, a right-click on the grid lists the grid's actions, these included,
    // in the order they were added.
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

QAction* SdoRowOperations::AddAction(const QString& text, const QString& tip, QList<QKeySequence> keys,
                                     void (SdoRowOperations::*slot)())
{
    // Each action is owned by this object and added to the grid, which gives it both the context
    // menu entry and the shortcut scope.
    auto* action = new QAction(text, this);
    action->setToolTip(tip);
    action->setStatusTip(tip);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetShortcut); // not while a cell editor has the keys
    action->setShortcutVisibleInContextMenu(true);
    connect(action, &QAction::triggered, this, slot);
    grid_->addAction(action);
    return action;
}

// Inserts as many empty rows as the span covers by shifting rows down inside the fixed-size table,
// so the last count rows fall off and must be blank. For example, with 10 rows and rows 3 to 4
// selected, count is 2 and rows 8 and 9 must be blank. Then after[9] = before[7] down to after[5]
// = before[3], and rows 3 and 4 are emptied.
void SdoRowOperations::InsertRowsAbove()
{
    const Span span = SpanOf(SelectedCells(*grid_));
    if (span.IsEmpty())
        return;
    const int count = span.Bottom - span.Top + 1;
    const Table before = TableOf(*model_);
    const int rows = static_cast<int>(before.size());
    Table after = before;
    for (int row = rows - count; row < rows; ++row) {
        if (!IsBlankRow(before[row])) {
            Messages::Error(QStringLiteral("There is no room to insert %1: row %2 near the end of the table is not "
                                           "empty. Delete rows below first; nothing was inserted.")
                                .arg(RowsText(count))
                                .arg(row + 1));
            return;
        }
    }
    for (int row = rows - 1; row >= span.Top + count; --row)
        after[row] = before[row - count];
    for (int row = span.Top; row < span.Top + count; ++row)
        after[row] = QStringList(kColumns);
    // Every row from the insertion point to the end may have moved, so differences run from
    // span.Top to the last row.
    undoableGrid_->Edit(Differences(before, after, span.Top, rows - 1), QStringLiteral("Insert rows"));
    // Selects the new empty rows across the columns that were selected.
    SelectRows(span.Top, span.Bottom);
}

// Rows holding any selected cell are deleted even when not adjacent. The rest close up and blank
// rows refill the end so the row count stays. For example, deleting rows 1 and 3 of 6 leaves rows
// 0, 2, 4 and 5 followed by two blank rows.
void SdoRowOperations::DeleteSelectedRows()
{
    std::set<int> doomed;
    for (const QModelIndex& cell : SelectedCells(*grid_))
        doomed.insert(cell.row());
    if (doomed.empty())
        return;
    const Table before = TableOf(*model_);
    Table after;
    for (int row = 0; row < before.size(); ++row) {
        if (!doomed.count(row))
            after.append(before[row]);
    }
    while (after.size() < before.size())
        after.append(QStringList(kColumns));
    // Rows above the first deleted one keep their texts, so differences start there.
    const int top = *doomed.begin();
    undoableGrid_->Edit(Differences(before, after, top, static_cast<int>(before.size()) - 1),
                        QStringLiteral("Delete rows"));
    const Span span = SpanOf(SelectedCells(*grid_));
    grid_->selectionModel()->clearSelection();
    // Only the span's left column is used, to keep the current column. With nothing selected,
    // column 0 is used.
    grid_->setCurrentIndex(model_->index(top, std::max(span.Left, 0)));
}

// The whole rows move, whatever columns are selected. QList::move takes the row above the block to
// index Bottom, shifting the block up one. For example, with span 3 to 5, row 2 goes to 5 and rows
// 3 to 5 become 2 to 4. Nothing happens at the top row.
void SdoRowOperations::MoveRowsUp()
{
    const Span span = SpanOf(SelectedCells(*grid_));
    if (span.IsEmpty() || span.Top == 0)
        return;
    const Table before = TableOf(*model_);
    Table after = before;
    after.move(span.Top - 1, span.Bottom);
    undoableGrid_->Edit(Differences(before, after, span.Top - 1, span.Bottom), QStringLiteral("Move rows up"));
    SelectRows(span.Top - 1, span.Bottom - 1);
}

// Mirror of MoveRowsUp: the row below the block moves to index Top. Nothing happens when the span
// already ends at the last row.
void SdoRowOperations::MoveRowsDown()
{
    const Span span = SpanOf(SelectedCells(*grid_));
    if (span.IsEmpty() || span.Bottom + 1 >= model_->rowCount())
        return;
    const Table before = TableOf(*model_);
    Table after = before;
    after.move(span.Bottom + 1, span.Top);
    undoableGrid_->Edit(Differences(before, after, span.Top, span.Bottom + 1), QStringLiteral("Move rows down"));
    SelectRows(span.Top + 1, span.Bottom + 1);
}

void SdoRowOperations::FillDown()
{
    Fill(false);
}

void SdoRowOperations::FillSeries()
{
    Fill(true);
}

void SdoRowOperations::Fill(bool series)
{
    const QModelIndexList cells = SelectedCells(*grid_);
    const Span span = SpanOf(cells);
    if (span.IsEmpty())
        return;
    // For example, selecting rows 4 to 7 copies row 4 into rows 5 to 7, while selecting only row 4
    // copies row 3 into it.
    const int seed = span.Top == span.Bottom ? span.Top - 1 : span.Top;
    if (seed < 0) {
        Messages::Error(QStringLiteral("Row 1 has no row above to fill from: select the rows to fill together with "
                                       "the row to copy at their top."));
        return;
    }
    // Only selected cells below the seed change, so a ragged selection fills just its own cells
    // and the seed row never changes.
    std::set<std::pair<int, int>> targets; // (row, column) below the seed row
    for (const QModelIndex& cell : cells) {
        if (cell.row() > seed)
            targets.insert({cell.row(), cell.column()});
    }
    const Table before = TableOf(*model_);
    Table after = before;
    // Reads from after, not before, so a series row counts on from the row above as already
    // filled. On a non-number it shows one message and gives nullopt, and the caller then returns
    // before Edit, leaving the table as it was.
    const auto number = [&after](int row, int column, const QString& what) -> std::optional<std::int32_t> {
        const auto value = ParseIntegerText(after[row][column]);
        if (!value)
            Messages::Error(
                QStringLiteral("Fill series counts on from row %1, whose %2 \"%3\" is not a number; nothing "
                               "was filled.")
                    .arg(row + 1)
                    .arg(what, after[row][column]));
        return value;
    };
    // A std::set of pairs runs in row order, then column order, so row r - 1 is filled before row
    // r reads it. A row above that holds no target keeps its own text.
    for (const auto& [row, column] : targets) {
        if (series && column == SdoIndexColumn) {
            const auto index = number(row - 1, SdoIndexColumn, SdoColumnTitles[SdoIndexColumn]);
            if (!index)
                return;
            // The index above plus one, written by HexText.
            after[row][column] = HexText(static_cast<std::uint32_t>(*index) + 1U);
        } else if (series && column == SdoAddressWordColumn) {
            const auto word = number(row - 1, SdoAddressWordColumn, SdoColumnTitles[SdoAddressWordColumn]);
            // Quantity is read only when the word parsed, so either failure shows a single
            // message. For example, a word of 100 with a quantity of 2 above gives 102.
            const auto quantity =
                word ? number(row - 1, SdoQuantityColumn, SdoColumnTitles[SdoQuantityColumn]) : std::nullopt;
            if (!quantity)
                return;
            after[row][column] = QString::number(*word + *quantity);
        } else {
            // The seed row is never a target, so its texts in after are still those it had before.
            after[row][column] = after[seed][column];
        }
    }
    // Targets lie only in rows seed + 1 to span.Bottom, so no other row can differ.
    undoableGrid_->Edit(Differences(before, after, seed + 1, span.Bottom),
                        series ? QStringLiteral("Fill series") : QStringLiteral("Fill down"));
}

// Keeps the columns of the current selection and moves the block to rows top to bottom, using
// column 0 alone when nothing was selected. The current cell is set without touching the
// selection, and the selection is then replaced by the block.
void SdoRowOperations::SelectRows(int top, int bottom)
{
    const Span span = SpanOf(SelectedCells(*grid_));
    const int left = std::max(span.Left, 0);
    const int right = std::max(span.Right, left);
    const QItemSelection block(model_->index(top, left), model_->index(bottom, right));
    grid_->selectionModel()->setCurrentIndex(model_->index(top, left), QItemSelectionModel::NoUpdate);
    grid_->selectionModel()->select(block, QItemSelectionModel::ClearAndSelect);
    grid_->scrollTo(model_->index(top, left));
}

} // namespace trellim
