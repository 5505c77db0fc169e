/*
 * Converts CellBlock to and from clipboard text through the delimited-text writer and reader.
 */
#include "cellblock.h"

#include "documents/delimitedtext.h"

namespace trellim {

QString CellBlockText(const CellBlock& block)
{
    return WriteDelimited(block, u'\t', QStringLiteral("\n"));
}

QChar CellBlockSeparator(QStringView text)
{
    QChar other;
    bool quoted = false;
    for (const QChar c : text) {
        // Each quote mark flips the state, so a doubled quote inside a quoted cell leaves it
        // quoted; only tabs, ';' and ',' seen outside quotes count.
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\t')
            return c;
        else if (other.isNull() && (c == u';' || c == u','))
            other = c;
    }
    return other.isNull() ? QChar(u'\t') : other;
}

CellBlock ParseCellBlock(const QString& text)
{
    return ReadDelimited(text, CellBlockSeparator(text)).Rows;
}

} // namespace trellim
