#include "cellblock.h"

#include "documents/delimitedtext.h"

namespace trellim {

QString CellBlockText(const CellBlock& block)
{
    return WriteDelimited(block, u'\t', QStringLiteral("\n"));
}

CellBlock ParseCellBlock(const QString& text)
{
    return ReadDelimited(text, u'\t').Rows;
}

} // namespace trellim
