#pragma once

#include "documents/finding.h"

#include <QHash>
#include <QString>

#include <functional>

class QAbstractItemView;
class QWidget;

namespace trellim {

// Where a dialog shows the fields its checks name in findings: a widget for
// a field of a form, a column of a grid for a field of a table row or PDO
// word. The dialog registers them once, by field name.
class FindingPlaces {
public:
    // The grid that shows a finding's rows; it may also bring that grid into
    // view (turn a page).
    using GridLookup = std::function<QAbstractItemView*(const Finding& finding)>;

    void AddWidget(const QString& field, QWidget* widget);
    void AddColumn(const QString& field, int column);
    void SetGrid(GridLookup grid);
    // For grids whose columns differ (a PDO grid of either direction): the
    // finding's column, or -1 to look its field up as AddColumn set it.
    using ColumnLookup = std::function<int(const Finding& finding)>;
    void SetColumnLookup(ColumnLookup lookup) { columnLookup_ = std::move(lookup); }

    QWidget* Widget(const QString& field) const { return widgets_.value(field); }
    // -1 when field names no column.
    int Column(const QString& field) const { return columns_.value(field, -1); }
    int Column(const Finding& finding) const;
    QAbstractItemView* Grid(const Finding& finding) const { return grid_ ? grid_(finding) : nullptr; }

private:
    QHash<QString, QWidget*> widgets_;
    QHash<QString, int> columns_;
    GridLookup grid_;
    ColumnLookup columnLookup_;
};

// Puts the focus on the finding's field (its text selected) or on its cell
// (selected and scrolled into view).
void FocusFinding(const Finding& finding, const FindingPlaces& places);

// FocusFinding, then shows the finding's message in an error box.
void ShowFinding(const Finding& finding, const FindingPlaces& places);

} // namespace trellim
