#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace trellim {

// Cells as spreadsheets and text editors exchange them on the clipboard:
// cells separated by tabs, rows by line ends, a cell holding either quoted.
using CellBlock = QList<QStringList>;

// The block as text: cells joined by "\t", each row ended by "\n".
QString CellBlockText(const CellBlock& block);

// Splits clipboard text into rows and cells. "\r\n", "\r" and "\n" end rows;
// one final line end does not start another row. Empty text gives no rows.
// Cells are separated by tabs; text with no tab outside quotes, as a CSV file
// or a text editor gives it, is split at the first of ";" and "," found
// outside quotes instead, so that a copied line never lands whole in one cell.
CellBlock ParseCellBlock(const QString& text);

// The separator ParseCellBlock splits text at.
QChar CellBlockSeparator(QStringView text);

} // namespace trellim
