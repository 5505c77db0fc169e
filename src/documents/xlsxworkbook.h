#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace trellim {

// How much of a workbook is read: each bound refuses the file rather than
// letting a crafted one take the machine's memory or time.
struct XlsxLimits {
    // A part's uncompressed size, as its zip entry declares it and as it
    // inflates (counted while reading, so a lying entry stops there too).
    qint64 MaxPartBytes = 32 * 1024 * 1024;
    qsizetype MaxSharedStrings = 100000;
    qint64 MaxSharedStringChars = 4 * 1024 * 1024;
    // A cell's text: the most a spreadsheet cell holds.
    qsizetype MaxCellChars = 32767;
    // The columns a row's cells may reach (A..IV), the rows and the cells read.
    int MaxColumns = 256;
    int MaxRows = 1048576;
    qint64 MaxCells = 4 * 1024 * 1024;
};

// The first bytes of a zip archive, which an .xlsx workbook is.
bool LooksLikeZip(const QByteArray& bytes);

// An .xlsx workbook held in memory (nothing is unzipped to disk). Its sheets
// are read one row at a time, each row as the texts of its cells from column
// A on: shared and inline strings as written, numbers in their shortest
// decimal form (40001, 0.1, never 40001.0), booleans TRUE and FALSE, a
// formula's value as last computed; a skipped cell is an empty text.
class XlsxWorkbook {
public:
    // Opens the workbook and reads its list of sheets. Throws trellim::Error
    // naming fileName when the bytes are no .xlsx workbook or a part of it
    // passes the limits.
    XlsxWorkbook(const QByteArray& bytes, const QString& fileName, const XlsxLimits& limits = {});
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    // The sheets' names in the workbook's order.
    const QStringList& SheetNames() const;

    // Gives each row holding a cell to row (its cells, its 1-based sheet row)
    // until row returns false. The sheet named (matched without letter case),
    // or the first when name is empty; returns the name of the sheet read.
    // Throws trellim::Error naming the file when the sheet is not there, its
    // XML is broken or it passes the limits.
    QString ReadSheet(const QString& name, const std::function<bool(const QStringList& cells, int row)>& row);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace trellim
