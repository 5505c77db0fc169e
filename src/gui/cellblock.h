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
CellBlock ParseCellBlock(const QString& text);

} // namespace trellim
