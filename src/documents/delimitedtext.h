#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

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
    QString Error;    // empty when the text is well-formed (a quote left open)
};

// Reads rows one at a time, for a file that may hold far more rows than its
// reader takes. The text must outlive the reader. "\r\n", "\r" and "\n" end
// rows outside quotes; one final line end starts no further row; empty text
// gives none.
class DelimitedReader {
public:
    DelimitedReader(QStringView text, QChar separator) : text_(text), separator_(separator) {}

    // The next row's cells and the 1-based text line it starts on; false at
    // the end of the text. A quoted cell left open runs to the end of the
    // text: that last row is still given, and Error() says so from then on.
    bool Next(QStringList& cells, int& line);
    // Empty while the text read so far is well-formed.
    const QString& Error() const { return error_; }

private:
    QStringView text_;
    QChar separator_;
    qsizetype position_ = 0;
    int line_ = 1;
    QString error_;
};

// Splits the whole text into rows and cells, as DelimitedReader reads them.
DelimitedParse ReadDelimited(const QString& text, QChar separator);

// The separator of a file: the first of tab, semicolon and comma found
// outside quotes in its first line; comma when none is.
QChar DetectSeparator(QStringView text);

} // namespace trellim
