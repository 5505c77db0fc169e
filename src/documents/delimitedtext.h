#pragma once

#include "documents/finding.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trellim {

// Rows of cells as comma-, semicolon- or tab-separated text (RFC 4180
// rules): a cell holding the separator, a double quote or a line end is
// quoted, with inner quotes doubled. CSV files and the grids' clipboard both
// use it.
using DelimitedRows = QList<QStringList>;

// The rows as text, each ended by lineEnd ("\r\n" for RFC 4180 files).
QString WriteDelimited(const DelimitedRows& rows, QChar separator, const QString& lineEnd = QStringLiteral("\r\n"));

struct DelimitedParse {
    DelimitedRows Rows;
    QList<int> Lines; // the 1-based text line each row starts on
    // Set when the text is not well-formed (a quote left open), at the line the
    // row starts on; its place has no document.
    std::optional<Finding> Error;
};

// Splits text into rows and cells. "\r\n", "\r" and "\n" end rows outside
// quotes; one final line end starts no further row; empty text gives none.
DelimitedParse ReadDelimited(const QString& text, QChar separator);

// The separator of a file: the first of tab, semicolon and comma found
// outside quotes in its first line; comma when none is.
QChar DetectSeparator(const QString& text);

} // namespace trellim
