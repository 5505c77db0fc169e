/*
 * Builds .xlsx workbooks in memory for tests, from sheets given as rows of cell texts with a small
 * prefix syntax. XlsxParts turns the sheets into the package parts: one worksheet per sheet, a
 * workbook listing them, relationships linking workbook and sheets, and one shared-string table
 * collected across all sheets. ZipOf then packs those parts, in list order, into a zip held in a
 * QByteArray, and XlsxOf chains the two. Nothing touches the disk, so a test can hand the bytes
 * straight to a reader or write them itself.
 */
#pragma once

// .xlsx workbooks made by the tests themselves, written with QuaZip into
// memory: the parts a spreadsheet program writes, with the cells given.

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <utility>

namespace trellim::test {

using ZipEntries = QList<std::pair<QString, QByteArray>>;

// Each pair is an entry name and its contents, written in list order; the QBuffer makes QuaZip
// write into bytes instead of a file.
inline QByteArray ZipOf(const ZipEntries& entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    for (const auto& [name, data] : entries) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
        file.write(data);
        file.close();
    }
    // A zip's closing directory is written on close, so bytes is complete only after this call.
    zip.close();
    return bytes;
}

// toHtmlEscaped escapes the double quote as well as <, > and &, so the result fits both element
// text and the attribute values it is used in.
inline QByteArray XmlEscaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Turns a zero-based column into spreadsheet letters by counting in base 26 with no zero digit: 0
// gives "A", 25 "Z", 26 "AA", and 27 runs n=28 to "B", then n=1 to "A", giving "AB".
inline QString ColumnLetters(int column)
{
    QString name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return name;
}

// A sheet's rows, each a list of cells written as:
//   ""        no cell (skipped)
//   "n:0.1"   a number as stored ("n:0.10000000000000001")
//   "b:1"     a boolean
//   "i:text"  an inline string
//   "text"    a shared string
// An empty row is left out of the sheet (its row number skipped).
using SheetRows = QList<QStringList>;

// One worksheet: its tab name and its rows in the SheetRows notation.
struct XlsxSheetFixture {
    QString Name;
    SheetRows Rows;
};

// The parts of a workbook with the sheets given, as a spreadsheet program writes them.
inline ZipEntries XlsxParts(const QList<XlsxSheetFixture>& sheets)
{
    // Declared outside the sheet loop, so every sheet's shared cells index the one table written
    // as sharedStrings.xml.
    QStringList shared;
    ZipEntries parts;
    QByteArray workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    QByteArray relationships = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
                               "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (qsizetype s = 0; s < sheets.size(); ++s) {
        // Sheets are numbered from 1; the number links the sheet's sheetId, its rId and its part
        // name sheetN.xml.
        const QByteArray number = QByteArray::number(s + 1);
        workbook += "<sheet name=\"" + XmlEscaped(sheets[s].Name) + "\" sheetId=\"" + number + "\" r:id=\"rId" + number
                    + "\"/>";
        relationships += "<Relationship Id=\"rId" + number
                         + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                           "Target=\"worksheets/sheet"
                         + number + ".xml\"/>";
        QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet "
                           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        for (qsizetype r = 0; r < sheets[s].Rows.size(); ++r) {
            const QStringList& cells = sheets[s].Rows[r];
            // The row counter still advances, so the following row keeps its own number and the
            // sheet has a gap.
            if (cells.isEmpty())
                continue;
            const QByteArray row = QByteArray::number(r + 1);
            sheet += "<row r=\"" + row + "\">";
            for (int c = 0; c < cells.size(); ++c) {
                const QString& cell = cells[c];
                // Built before the empty check so that skipped cells still take their column; c=1
                // in row "3" gives "B3".
                const QByteArray reference = ColumnLetters(c).toLatin1() + row;
                if (cell.isEmpty())
                    continue;
                if (cell.startsWith(QStringLiteral("n:"))) {
                    // A number gets no type attribute, and its text goes into the cell unchanged,
                    // exactly as written after "n:".
                    sheet += "<c r=\"" + reference + "\"><v>" + XmlEscaped(cell.sliced(2)) + "</v></c>";
                } else if (cell.startsWith(QStringLiteral("b:"))) {
                    sheet += "<c r=\"" + reference + "\" t=\"b\"><v>" + XmlEscaped(cell.sliced(2)) + "</v></c>";
                } else if (cell.startsWith(QStringLiteral("i:"))) {
                    sheet += "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + XmlEscaped(cell.sliced(2))
                             + "</t></is></c>";
                } else {
                    // Equal texts share one index in first-seen order: cells "a", "b", "a" are
                    // written as 0, 1, 0.
                    qsizetype at = shared.indexOf(cell);
                    if (at < 0) {
                        at = shared.size();
                        shared << cell;
                    }
                    sheet += "<c r=\"" + reference + "\" t=\"s\"><v>" + QByteArray::number(at) + "</v></c>";
                }
            }
            sheet += "</row>";
        }
        sheet += "</sheetData></worksheet>";
        parts << std::pair{QStringLiteral("xl/worksheets/sheet%1.xml").arg(s + 1), sheet};
    }
    workbook += "</sheets></workbook>";
    // The id rIdS cannot clash with the numbered rId1, rId2 of the sheets.
    relationships += "<Relationship Id=\"rIdS\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                     "Target=\"sharedStrings.xml\"/></Relationships>";
    QByteArray strings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst "
                         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (const QString& text : shared)
        strings += "<si><t>" + XmlEscaped(text) + "</t></si>";
    strings += "</sst>";
    // Each prepend goes in front, so the final order is the content types, the package
    // relationships, the workbook, its relationships, the shared strings and then the sheets.
    parts.prepend({QStringLiteral("xl/sharedStrings.xml"), strings});
    parts.prepend({QStringLiteral("xl/_rels/workbook.xml.rels"), relationships});
    parts.prepend({QStringLiteral("xl/workbook.xml"), workbook});
    parts.prepend({QStringLiteral("_rels/.rels"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                   "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                   "Target=\"xl/workbook.xml\"/></Relationships>"});
    // The content types part is written as an empty Types element.
    parts.prepend({QStringLiteral("[Content_Types].xml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
    return parts;
}

inline QByteArray XlsxOf(const QList<XlsxSheetFixture>& sheets)
{
    return ZipOf(XlsxParts(sheets));
}

} // namespace trellim::test
