/*
 * Holds stand-alone helpers for laying out report tables: US-English number text, cutting a long
 * text to a character budget, fitting column width shares to 100 percent, and splitting table rows
 * into parts that fit on pages. They share no state and no call order.
 */
#include "reportcells.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

namespace trellim {

QString ReportNumber(qsizetype value)
{
    // Built once; US English gives comma grouping whatever the system locale.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(static_cast<qlonglong>(value));
}

QString CutToFit(const QString& text, qsizetype budget, qsizetype lineLength)
{
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    // At least 1, so a lineLength of 0 or below still charges a break like a character.
    const qsizetype perBreak = std::max<qsizetype>(1, lineLength);
    qsizetype cost = 0;
    qsizetype keep = 0;
    for (; keep < text.size(); ++keep) {
        // With budget 10 and lineLength 5, "ab\ncdefgh" costs 1, 2, 7, 8, 9, 10, then 11 at "f",
        // so keep stops at 6.
        cost += isBreak(text.at(keep)) ? perBreak : 1;
        if (cost > budget)
            break;
    }
    if (keep == text.size())
        return text;
    // Room for the mark, and never half of a surrogate pair.
    keep = std::max<qsizetype>(0, std::min(keep, budget - 30));
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QStringLiteral("... (%1 characters)").arg(ReportNumber(text.size()));
}

QList<double> FitColumnShares(const QList<double>& wanted, const QList<double>& minimum)
{
    const double minimumSum = std::accumulate(minimum.begin(), minimum.end(), 0.0);
    // Minimums of 60 and 60 scale to 50 and 50; the wanted shares play no part here.
    if (minimumSum >= 100.0) {
        QList<double> scaled;
        for (const double share : minimum)
            scaled << share * 100.0 / minimumSum;
        return scaled;
    }
    QList<double> shares;
    double excess = -100.0;
    double spare = 0; // what the columns above their minimum hold above it
    for (qsizetype c = 0; c < wanted.size(); ++c) {
        // Each share is raised to its minimum; excess ends as their total minus 100.
        shares << std::max(wanted.at(c), minimum.at(c));
        excess += shares.last();
        spare += shares.last() - minimum.at(c);
    }
    // No room above the minimums: the raised shares are returned as they are.
    if (spare <= 0)
        return shares;
    // Every column gives up the same part of its room above the minimum;
    // when the wanted shares leave room, every column takes a part of it.
    const double factor = excess / spare;
    for (qsizetype c = 0; c < shares.size(); ++c)
        shares[c] -= (shares.at(c) - minimum.at(c)) * factor;
    return shares;
}

TableParts SplitRowsIntoPages(const QList<double>& rows, double header, double room, double page)
{
    TableParts parts;
    const double total = std::accumulate(rows.begin(), rows.end(), header);
    // The whole table fits in the room left: one part on the current page.
    if (total <= room) {
        parts.Rows << rows.size();
        return parts;
    }
    // It fits on a fresh page: one part, starting a page.
    if (total <= page) {
        parts.StartsPage = true;
        parts.Rows << rows.size();
        return parts;
    }
    // The rows that fit from row first on height.
    const auto fitting = [&](qsizetype first, double height) {
        qsizetype count = 0;
        for (double used = header; first + count < rows.size(); ++count) {
            used += rows.at(first + count);
            if (used > height)
                break;
        }
        return count;
    };
    qsizetype first = fitting(0, room);
    // Fewer than 3 rows fit, or fewer than all of a table under 3 rows: nothing goes on the
    // current page.
    if (first < std::min<qsizetype>(3, rows.size())) {
        parts.StartsPage = true;
        first = 0;
    } else {
        parts.Rows << first;
    }
    for (qsizetype start = first; start < rows.size();) {
        // At least one row per part, so a row taller than a page gets its own part and the loop
        // always moves on.
        const qsizetype count = std::max<qsizetype>(1, fitting(start, page));
        parts.Rows << count;
        start += count;
    }
    return parts;
}

} // namespace trellim
