#pragma once

#include <QObject>
#include <QString>

class QTableWidget;

namespace trellim {

// The selected cells as a tab-separated block: the rectangle around the
// selection, with unselected cells inside it empty. Empty when nothing is selected.
QString CopyGridCells(const QTableWidget& grid);

// Pastes a tab-separated block with its top left corner at the current cell.
// Cells outside the grid and cells that are not editable are left alone.
void PasteGridCells(QTableWidget& grid, const QString& text);

// Empties the selected cells that are editable.
void ClearGridCells(QTableWidget& grid);

// Spreadsheet keys on one grid: Ctrl+C copies the selected cells, Ctrl+V
// pastes at the current cell, Delete clears the selected editable cells.
// Keys typed into an open cell editor are not touched.
class GridKeys : public QObject {
    Q_OBJECT
public:
    // Installs itself on grid, which becomes its parent.
    explicit GridKeys(QTableWidget* grid);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidget* grid_;
};

} // namespace trellim
