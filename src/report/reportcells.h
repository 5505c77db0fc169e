#pragma once

#include <QList>
#include <QString>

namespace trellim {

// How much of one text the report shows: a project may hold a mnemonic of
// millions of characters, and laying that out would take hours.
inline constexpr qsizetype LongestReportText = 1000;

// "960,000"
QString ReportNumber(qsizetype value);

// text when it fits budget, else its start and "... (960,000 characters)",
// the whole text's length. A line break counts as lineLength characters: it
// takes a line of the cell as a full line of text would.
QString CutToFit(const QString& text, qsizetype budget, qsizetype lineLength = 1);

// Shares of a table's width (percent, adding up to 100) close to wanted and
// each at least its minimum: the columns above their minimum give up room in
// proportion to what they have above it. When the minimums add up to more
// than 100, they are scaled down to fit.
QList<double> FitColumnShares(const QList<double>& wanted, const QList<double>& minimum);

// How a table's rows go onto pages: whether the first part starts a page, and
// the rows in each part (every part repeats the header).
struct TableParts {
    bool StartsPage = false;
    QList<qsizetype> Rows;
};

// Parts of rows of these heights under a header of height header: on the
// room left on the current page, then on full pages of height page. A table
// that fits one page but not the room left starts a page; a part that would
// hold fewer than 3 rows on the current page is not begun there. Every part
// holds at least one row.
TableParts SplitRowsIntoPages(const QList<double>& rows, double header, double room, double page);

} // namespace trellim
