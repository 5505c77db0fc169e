#pragma once

#include "documents/finding.h"
#include "documents/sdovariables.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace trellim {

// The titles of the SDO grid's columns "CANOpen Index" to "Mnemonic", in the
// order of SdoGridRow's fields. A finding's place names its column by title.
extern const std::array<QString, 6> SdoColumnTitles;
enum SdoColumn : int {
    SdoIndexColumn = 0,
    SdoAddressColumn,
    SdoAddressWordColumn,
    SdoQuantityColumn,
    SdoAccessColumn,
    SdoMnemonicColumn,
};
// The column of a title; -1 for any other text.
int SdoColumnOfTitle(const QString& title);

// "Error!! Read/Write must be "…" or "…" or "…"" and then " (Line <line>). ",
// or ". " when line is 0.
QString SdoAccessMessage(int line = 0);

// Every grid row (1-based) whose "Read/Write" text is neither empty nor one of
// the three access texts, rows past the table's end included, in grid order.
Findings CheckSdoAccessTexts(const QList<SdoGridRow>& grid);

struct SdoCollection {
    QList<SdoRecord> SdoRows; // the records of every row before the table's end
    Findings Failures;        // per row, its failing cells in check order
};

// Collects the rows up to the first empty "CANOpen Index" cell (or the last
// row). A row's cells are checked in order: index 0x2000..0x5FFF, device
// address, word 0..65535, quantity 0..255, one of the access texts; the
// mnemonic is taken as typed. SdoRows holds every row's record; it is only
// meant to be stored when Failures is empty.
SdoCollection CollectSdoRows(const QList<SdoGridRow>& grid);

// Rows of the collected table that repeat an earlier row's index: one
// finding per index, on the second row that uses it, naming the first.
// Index 0 marks a record whose index failed its check and is passed over.
// With fileLines (the line of a file each row comes from) the places and
// the message count lines instead of table rows.
Findings CheckSdoDuplicateIndexes(const QList<SdoRecord>& rows, const QList<int>& fileLines = {});

struct SdoCheckResult {
    QList<SdoRecord> SdoRows;
    // Every fault in the order they are looked for: the access texts of all
    // rows, then each row's cells, then repeated indexes. The first is what
    // "OK" refuses with; an empty list means SdoRows may be written.
    Findings Failures;
};

// Whether any cell of the row holds more than blanks.
bool IsFilledSdoRow(const SdoGridRow& row);

// The table ends at the first empty "CANOpen Index": filled rows below that
// would be dropped without a word. The finding is on that row's index cell
// and names the rows that would be lost; nullopt when every row below the
// end is blank. The end row's own other cells do not count: clearing its
// index is how a row at the end of the table is let go.
std::optional<Finding> CheckSdoRowsAfterTableEnd(const QList<SdoGridRow>& grid);

// The whole check of the grid as "OK" runs it: the checks above, then
// CheckSdoRowsAfterTableEnd.
SdoCheckResult CheckSdoGrid(const QList<SdoGridRow>& grid);

// Why the row's registers go past the last Modbus register 65535 (Address
// Word + Quantity - 1 > 65535), for the user; nullopt when they do not or
// when either text is not a number in its range (its own check says so).
std::optional<QString> SdoRegisterRangeProblem(const SdoGridRow& row);

// A warning on "Address Word" for every row of the table (up to its first
// empty "CANopen Index") whose registers go past 65535. Such rows are saved
// all the same; the device cannot serve their last registers.
Findings CheckSdoRegisterRanges(const QList<SdoGridRow>& grid);

} // namespace trellim
