#pragma once

#include <QObject>
#include <QString>

class QAction;
class QTableView;

namespace trellim {

class SdoTableModel;
class UndoableGrid;

// The SDO grid's row commands, each one step on the grid's undo stack: insert
// empty rows above the selection, delete the selected rows (the rows below
// move up), move the selected rows up or down, fill down and fill a series.
// The grid keeps its fixed number of rows: an insert is refused when it would
// push filled rows off the end. Each command is an action of the grid with
// its shortcuts, and the grid's context menu lists them.
class SdoRowOperations : public QObject {
    Q_OBJECT

public:
    // Lives as long as grid, whose model is model.
    SdoRowOperations(QTableView* grid, SdoTableModel* model, UndoableGrid* undoableGrid);

    // As many empty rows as the selection spans, above its top row.
    void InsertRowsAbove();
    // Every row holding a selected cell.
    void DeleteSelectedRows();
    // The rows from the selection's top to its bottom, one row up or down.
    void MoveRowsUp();
    void MoveRowsDown();
    // The selected cells take the texts of the selection's top row; with a
    // single row selected, those of the row above it.
    void FillDown();
    // As FillDown, but "CANOpen Index" counts up by one from row to row and
    // "Address Word" follows on from the row above: its word plus its quantity.
    void FillSeries();

    QAction* InsertAction() const { return insert_; }
    QAction* DeleteAction() const { return delete_; }
    QAction* MoveUpAction() const { return moveUp_; }
    QAction* MoveDownAction() const { return moveDown_; }
    QAction* FillDownAction() const { return fillDown_; }
    QAction* FillSeriesAction() const { return fillSeries_; }

private:
    QAction* AddAction(const QString& text, const QString& tip, QList<QKeySequence> keys,
                       void (SdoRowOperations::*slot)());
    void Fill(bool series);
    void SelectRows(int top, int bottom);

    QTableView* grid_;
    SdoTableModel* model_;
    UndoableGrid* undoableGrid_;
    QAction* insert_;
    QAction* delete_;
    QAction* moveUp_;
    QAction* moveDown_;
    QAction* fillDown_;
    QAction* fillSeries_;
};

} // namespace trellim
