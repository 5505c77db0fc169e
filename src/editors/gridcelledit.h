#pragma once

#include <QList>
#include <QString>

namespace trellim {

// A new text for one cell of a table model (0-based model row and column).
// Edits that arrive together (a paste, a clear) travel as one list so that
// they are applied, redrawn and undone as one step.
struct GridCellEdit {
    int Row = 0;
    int Column = 0;
    QString Text;

    bool operator==(const GridCellEdit&) const = default;
};

using GridCellEdits = QList<GridCellEdit>;

} // namespace trellim
