#pragma once

#include "documents/finding.h"
#include "documents/sdovariables.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace trellim {

// The SDO table as a spreadsheet file: a header line naming the six columns,
// then one line per row with the cells as the SDO setting dialog shows them.
inline constexpr std::array<const char*, 6> SdoCsvColumns = {"Index",    "Address",   "AddressWord",
                                                             "Quantity", "ReadWrite", "Mnemonic"};

// Largest CSV file an import reads: far above 1400 rows of long mnemonics.
inline constexpr qint64 SdoCsvMaxBytes = 16 * 1024 * 1024;

// RFC 4180 text: the header, then the rows; comma separated, CR LF line
// ends, a cell holding a comma, a double quote or a line end quoted.
QString WriteSdoCsv(const QList<SdoGridRow>& rows);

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
};

// Reads an SDO table file: UTF-8 (a byte order mark is skipped), cells
// separated by commas, semicolons or tabs (whichever the header line uses),
// quoted as RFC 4180 says. The header names the six columns in any order,
// in any letter case. Lines whose cells are all empty are skipped. Each row
// must have a cell per column and an index, and passes the SDO setting
// dialog's row checks; two rows may not share an index, a mnemonic must be
// storable in var.xml, and the table's var.xml must stay within what the
// tool reads back (XmlDocument::kMaxBytes). Reading stops at the row after
// SdoGridRowCount rows, which is a failure: the time and memory taken follow
// the rows kept, not the length of the file. Never throws.
SdoCsvImport ImportSdoCsv(const QByteArray& bytes, const QString& fileName);

} // namespace trellim
