/*
 * Writes and reads separator-delimited text in CSV style. WriteDelimited joins cells with the
 * separator and quotes a cell only when it holds the separator, a quote or a line end, doubling
 * its quotes. DelimitedReader::Next returns one record per call with the line it started on,
 * taking quoted line ends into the cell and keeping the line count right, and holds an error for a
 * quote never closed. ReadDelimited gathers all the records and their lines, and DetectSeparator
 * picks the separator from the first line.
 */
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

// Each row, the last included, ends with lineEnd; a row with no cells gives just lineEnd, and no
// rows give an empty string.
QString WriteDelimited(const DelimitedRows& rows, QChar separator, const QString& lineEnd)
{
    QString text;
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += separator;
            const QString& cell = row.at(i);
            if (NeedsQuotes(cell, separator)) {
                // Inner quotes doubled, in one pass: QString::replace moves the tail per batch of matches.
                text += u'"';
                qsizetype from = 0;
                // Each quote is copied and followed by one more, so a"b becomes "a""b".
                for (qsizetype quote = cell.indexOf(u'"'); quote >= 0; quote = cell.indexOf(u'"', quote + 1)) {
                    text += QStringView(cell).sliced(from, quote + 1 - from);
                    text += u'"';
                    from = quote + 1;
                }
                text += QStringView(cell).sliced(from);
                text += u'"';
            } else {
                text += cell;
            }
        }
        text += lineEnd;
    }
    return text;
}

// Returns false once the text is used up, so text ending in a line end yields no empty record
// after it; line receives the line the record starts on.
bool DelimitedReader::Next(QStringList& cells, int& line)
{
    cells.clear();
    const qsizetype size = text_.size();
    if (position_ >= size)
        return false;
    line = line_;
    const auto isLineEnd = [](QChar c) { return c == u'\r' || c == u'\n'; };
    QString cell;
    while (position_ < size) {
        const QChar c = text_[position_];
        // A quote opens a quoted part only at the start of a cell; after a closing quote the cell
        // is no longer empty, so in "ab"c the c and any later quote are plain text.
        if (c == u'"' && cell.isEmpty()) {
            // A quoted part: up to the quote that is not doubled, line ends included.
            ++position_;
            for (;;) {
                const qsizetype quote = text_.indexOf(u'"', position_);
                const QStringView part = text_.sliced(position_, (quote < 0 ? size : quote) - position_);
                // Line ends inside quotes still advance line_, so later records report their real
                // lines: "a\r\nb" counts one, and a lone CR also counts one.
                line_ += static_cast<int>(part.count(u'\n'));
                // A lone CR ends a line too; CR LF counts once.
                for (qsizetype i = part.indexOf(u'\r'); i >= 0; i = part.indexOf(u'\r', i + 1)) {
                    if (i + 1 == part.size() || part[i + 1] != u'\n')
                        ++line_;
                }
                cell += part;
                // An unclosed quote takes the rest of the text into the cell, records the error
                // and returns the record; the next call returns false.
                if (quote < 0) {
                    position_ = size;
                    error_ = Finding(Severity::Error, FindingRule::CsvQuote, FindingPlace().AtRow(line),
                                     QStringLiteral("a quoted cell is never closed"));
                    cells.append(cell);
                    return true;
                }
                position_ = quote + 1;
                // A doubled quote stands for one quote and the quoted part goes on.
                if (position_ < size && text_[position_] == u'"') {
                    cell += u'"';
                    ++position_;
                    continue;
                }
                break;
            }
        } else if (c == separator_) {
            ++position_;
            cells.append(cell);
            cell.clear();
        } else if (isLineEnd(c)) {
            ++position_;
            // CR LF is consumed as one line end, so it is not read as an empty record.
            if (c == u'\r' && position_ < size && text_[position_] == u'\n')
                ++position_;
            ++line_;
            cells.append(cell);
            return true;
        } else {
            // Plain text up to the next separator or line end; a quote in it is text.
            const qsizetype from = position_;
            while (position_ < size && text_[position_] != separator_ && !isLineEnd(text_[position_]))
                ++position_;
            cell += text_.sliced(from, position_ - from);
        }
    }
    // The last record is returned even when the text has no final line end.
    cells.append(cell);
    return true;
}

DelimitedParse ReadDelimited(const QString& text, QChar separator)
{
    DelimitedParse parse;
    DelimitedReader reader(text, separator);
    QStringList cells;
    int line = 0;
    // Lines runs parallel to Rows: Lines[i] is the line on which Rows[i] begins.
    while (reader.Next(cells, line)) {
        parse.Rows.append(cells);
        parse.Lines.append(line);
    }
    parse.Error = reader.Error();
    return parse;
}

// The first tab, semicolon or comma outside quotes on the first line decides; a line without any
// gives a comma. "a,b";c gives ';', since a doubled quote toggles twice and leaves the state as it
// was.
QChar DetectSeparator(QStringView text)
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
