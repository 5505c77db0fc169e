/*
 * Moves the focus to where a dialog shows a finding's field, either a registered widget or a grid
 * cell, and ShowFinding then shows the finding's message as an error. A dialog fills FindingPlaces
 * with widgets, columns and grid and column lookups before any finding is focused. FocusFinding
 * tries the widget first and falls back to a grid cell only when the place has a row or word
 * number.
 */
#include "findingplaces.h"

#include "gui/messages.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLineEdit>

#include <algorithm>

namespace trellim {

void FindingPlaces::AddWidget(const QString& field, QWidget* widget)
{
    widgets_.insert(field, widget);
}

void FindingPlaces::AddColumn(const QString& field, int column)
{
    columns_.insert(field, column);
}

void FindingPlaces::SetGrid(GridLookup grid)
{
    grid_ = std::move(grid);
}

int FindingPlaces::Column(const Finding& finding) const
{
    const int column = columnLookup_ ? columnLookup_(finding) : -1;
    // A lookup's -1, or having no lookup, falls back to the column AddColumn registered for the
    // field, which is itself -1 when none was registered.
    return column >= 0 ? column : Column(finding.Place.Field);
}

namespace {

void FocusField(QWidget& field)
{
    field.setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(&field))
        edit->selectAll();
}

// A field that names no column (an attribute of var.xml that the grid shows
// in another form) selects the row's first cell; a row past the grid its last.
void FocusCell(QAbstractItemView& grid, int row, int column)
{
    const QAbstractItemModel& model = *grid.model();
    // A row past the end clamps to the last row. On an empty model the index is invalid, so no
    // cell is selected and only the focus moves.
    const QModelIndex cell = model.index(std::min(row, model.rowCount() - 1), std::max(column, 0));
    if (cell.isValid()) {
        grid.selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
        grid.scrollTo(cell);
    }
    grid.setFocus(Qt::OtherFocusReason);
}

} // namespace

void FocusFinding(const Finding& finding, const FindingPlaces& places)
{
    const FindingPlace& place = finding.Place;
    if (QWidget* field = places.Widget(place.Field)) {
        FocusField(*field);
    } else if (place.Row > 0 || place.Word > 0) {
        // Places count rows and words from 1, and Row wins when both are set; the grid's rows
        // count from 0, hence the - 1.
        if (QAbstractItemView* grid = places.Grid(finding))
            FocusCell(*grid, (place.Row > 0 ? place.Row : place.Word) - 1, places.Column(finding));
    }
}

void ShowFinding(const Finding& finding, const FindingPlaces& places)
{
    FocusFinding(finding, places);
    Messages::Error(finding.Message);
}

} // namespace trellim
