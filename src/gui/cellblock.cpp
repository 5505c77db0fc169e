#include "cellblock.h"

#include <QRegularExpression>

namespace trellim {

QString CellBlockText(const CellBlock& block)
{
    QString text;
    for (const QStringList& row : block) {
        text += row.join(u'\t');
        text += u'\n';
    }
    return text;
}

CellBlock ParseCellBlock(const QString& text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    CellBlock block;
    block.reserve(lines.size());
    for (const QString& line : lines)
        block.append(line.split(u'\t'));
    return block;
}

} // namespace trellim
