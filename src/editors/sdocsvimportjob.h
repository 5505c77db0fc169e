#pragma once

#include "documents/finding.h"
#include "documents/sdovariables.h"
#include "documents/valueformats.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace trellim {

// What importing an SDO table CSV gives the SDO dialog.
struct SdoCsvImportOutcome {
    // The grid rows, as the dialog reads them back from var.xml, when the
    // file was read and every line passed.
    QList<SdoGridRow> Rows;
    // The rows' formats by index when the file has any of the value columns;
    // nullopt when it has none.
    std::optional<ValueFormats> Formats;
    Findings Failures;          // the first lines that failed, in line order
    qsizetype FailureCount = 0; // every line that failed
    QString Error;              // why the file could not be read
    bool Cancelled = false;
};

// Reads and checks an SDO table CSV on a worker thread, through the same
// reader as `trellim-cli sdo import`, while window keeps answering: after a
// short while a progress box over it offers Cancel. Returns when the work
// ends or at once when the user cancels (the work is then dropped).
SdoCsvImportOutcome RunSdoCsvImport(const QString& path, QWidget* window);

} // namespace trellim
