#include "delimitedtext.h"

namespace trellim {

namespace {

bool NeedsQuotes(const QString& cell, QChar separator)
{
    for (const QChar c : cell) {
        if (c == separator || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    }
    return false;
}

} // namespace

QString WriteDelimited(const DelimitedRows& rows, QChar separator, const QString& lineEnd)
{
    QString text;
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += separator;
            const QString& cell = row.at(i);
            if (NeedsQuotes(cell, separator)) {
                text += u'"';
                text += QString(cell).replace(QStringLiteral("\""), QStringLiteral("\"\""));
                text += u'"';
            } else {
                text += cell;
            }
        }
        text += lineEnd;
    }
    return text;
}

DelimitedParse ReadDelimited(const QString& text, QChar separator)
{
    DelimitedParse parse;
    QStringList row;
    QString cell;
    bool quoted = false;     // inside a quoted cell
    bool rowStarted = false; // the current row has content or a separator
    int line = 1;
    int rowLine = 1;
    const auto endRow = [&] {
        row.append(cell);
        parse.Rows.append(row);
        parse.Lines.append(rowLine);
        row.clear();
        cell.clear();
        rowStarted = false;
    };

    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == u'\n' || (c == u'\r' && !(i + 1 < text.size() && text.at(i + 1) == u'\n')))
                    ++line;
                cell += c;
            }
            continue;
        }
        if (!rowStarted) {
            rowStarted = true;
            rowLine = line;
        }
        if (c == u'"' && cell.isEmpty()) {
            quoted = true;
        } else if (c == separator) {
            row.append(cell);
            cell.clear();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            endRow();
            ++line;
        } else {
            cell += c;
        }
    }
    if (quoted)
        parse.Error = Finding(Severity::Error, FindingPlace().AtRow(rowLine), QStringLiteral("a quoted cell is never closed"));
    if (rowStarted)
        endRow();
    return parse;
}

QChar DetectSeparator(const QString& text)
{
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\n' || c == u'\r')
            break;
        else if (c == u'\t' || c == u';' || c == u',')
            return c;
    }
    return u',';
}

} // namespace trellim
