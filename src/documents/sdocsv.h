#pragma once

#include "documents/finding.h"
#include "documents/sdovariables.h"
#include "documents/valueformats.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace trellim {

// The SDO table as a spreadsheet file: a header line naming the six columns,
// then one line per row with the cells as the SDO setting dialog shows them.
inline constexpr std::array<const char*, 6> SdoCsvColumns = {"Index",    "Address",   "AddressWord",
                                                             "Quantity", "ReadWrite", "Mnemonic"};
// The optional columns after them: each row's engineering-value format, as
// decoding.xml holds it for the row's index.
inline constexpr std::array<const char*, 5> SdoCsvValueColumns = {"Type", "Order", "Scale", "Offset", "Unit"};

// Largest CSV file an import reads: far above 1400 rows of long mnemonics.
inline constexpr qint64 SdoCsvMaxBytes = 16 * 1024 * 1024;

// RFC 4180 text: the header, then the rows; comma separated, CR LF line
// ends, a cell holding a comma, a double quote or a line end quoted. Every
// line has the six columns and the five value columns, the latter from the
// entry formats has for the row's index (empty cells when it has none; Type
// and Order in their canonical names).
QString WriteSdoCsv(const QList<SdoGridRow>& rows, const ValueFormats& formats = {});

// The most failures an import lists; FailureCount tells how many there were.
inline constexpr qsizetype SdoCsvMaxListedFailures = 100;

struct SdoCsvImport {
    QList<SdoRecord> SdoRows; // to be stored only when Failures is empty
    // The first SdoCsvMaxListedFailures faults, in line order: Document the
    // file name given, Row the 1-based line of the file the row starts on (0
    // for the whole file), Field the column, Message the SDO setting dialog's
    // text where one of its checks fails.
    Findings Failures;
    qsizetype FailureCount = 0; // all faults, the ones not listed included
    // Set when the header names any of the value columns (a missing one
    // reads as empty cells): each row's format keyed by its index, Type and
    // Order in their canonical names, rows whose cells are all empty left
    // out. The table's SDO entries of decoding.xml are then these. nullopt
    // for a file without the columns, which leaves decoding.xml as it is.
    std::optional<ValueFormats> Formats;
};

// Reads an SDO table file: UTF-8 (a byte order mark is skipped), cells
// separated by commas, semicolons or tabs (whichever the header line uses),
// quoted as RFC 4180 says. The header names the six columns in any order,
// in any letter case, and may name any of the value columns too; a Type,
// Order, Scale or Offset that ResolveValueFormat refuses is a failure at its
// line and column, as is a Unit with a character decoding.xml cannot store.
// Lines whose cells are all empty are skipped. Each row
// must have a cell per column and an index, and passes the SDO setting
// dialog's row checks; two rows may not share an index, a mnemonic must be
// storable in var.xml, and the table's var.xml must stay within what the
// tool reads back (XmlDocument::kMaxBytes). Reading stops at the row after
// SdoGridRowCount rows, which is a failure: the time and memory taken follow
// the rows kept, not the length of the file. Never throws.
SdoCsvImport ImportSdoCsv(const QByteArray& bytes, const QString& fileName);

} // namespace trellim
