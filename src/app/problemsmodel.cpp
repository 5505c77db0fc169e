/*
 * Presents a project's findings as a flat table of place and message for the problems list, errors
 * ahead of warnings. SetFindings copies, sorts and counts the findings inside a model reset; data
 * and headerData derive each role from the stored finding. ProblemPlaceText and ProblemsSummary
 * build the place text and the one-line count of errors and warnings.
 */
#include "problemsmodel.h"

#include <QStringList>

#include <algorithm>

namespace trellim {

ProblemsModel::ProblemsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ProblemsModel::SetSeverityIcons(const QIcon& error, const QIcon& warning)
{
    errorIcon_ = error;
    warningIcon_ = warning;
    // Only the place column carries icons, so only its decorations are refreshed; with no rows
    // nothing is sent.
    if (!findings_.isEmpty())
        Q_EMIT dataChanged(index(0, PlaceColumn), index(rowCount() - 1, PlaceColumn), {Qt::DecorationRole});
}

void ProblemsModel::SetFindings(const Findings& findings)
{
    beginResetModel();
    findings_ = findings;
    // Stable, and true only for an error before a non-error, so errors move ahead while each group
    // keeps its order: W1, E1, W2, E2 becomes E1, E2, W1, W2.
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
        return a.Level == Severity::Error && b.Level != Severity::Error;
    });
    errors_ = static_cast<int>(std::count_if(findings_.cbegin(), findings_.cend(),
                                             [](const Finding& f) { return f.Level == Severity::Error; }));
    endResetModel();
}

const Finding* ProblemsModel::FindingAt(int row) const
{
    // nullptr for any row outside the list, including -1.
    return row >= 0 && row < findings_.size() ? &findings_[row] : nullptr;
}

int ProblemsModel::RowOf(const Finding& finding) const
{
    // -1 when no stored finding compares equal.
    return static_cast<int>(findings_.indexOf(finding));
}

int ProblemsModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(findings_.size());
}

int ProblemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProblemsModel::data(const QModelIndex& index, int role) const
{
    const Finding* finding = index.isValid() ? FindingAt(index.row()) : nullptr;
    if (!finding)
        return {};
    const bool error = finding->Level == Severity::Error;
    switch (role) {
    case Qt::DisplayRole:
        // The message column shows the message on one line; the tooltip carries the full text.
        return index.column() == PlaceColumn ? ProblemPlaceText(finding->Place) : OneLine(finding->Message);
    case Qt::ToolTipRole:
        return QStringLiteral("%1: %2").arg(error ? QStringLiteral("Error") : QStringLiteral("Warning"),
                                            MessageBoxText(*finding));
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1, %2: %3")
            .arg(error ? QStringLiteral("Error") : QStringLiteral("Warning"), ProblemPlaceText(finding->Place),
                 OneLine(finding->Message));
    case Qt::DecorationRole:
        if (index.column() == PlaceColumn)
            return error ? errorIcon_ : warningIcon_;
        return {};
    default:
        return {};
    }
}

QVariant ProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers exist; rows have no header text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case PlaceColumn:
        return QStringLiteral("Place");
    case MessageColumn:
        return QStringLiteral("Problem");
    default:
        return {};
    }
}

QString ProblemPlaceText(const FindingPlace& place)
{
    // A finding about the whole project: its folder, bank.bin against the documents.
    if (place.Document.isEmpty())
        return QStringLiteral("Project");
    const QString words = PlaceWords(place);
    // A named field follows the place after a comma.
    return place.Field.isEmpty() ? words : words + QStringLiteral(", ") + place.Field;
}

QString ProblemsSummary(int errors, int warnings)
{
    // (1, 0) gives "1 error"; (2, 3) gives "2 errors, 3 warnings".
    if (errors == 0 && warnings == 0)
        return QStringLiteral("No problems found");
    QStringList parts;
    if (errors > 0)
        parts << (errors == 1 ? QStringLiteral("1 error") : QStringLiteral("%1 errors").arg(errors));
    if (warnings > 0)
        parts << (warnings == 1 ? QStringLiteral("1 warning") : QStringLiteral("%1 warnings").arg(warnings));
    return parts.join(QStringLiteral(", "));
}

} // namespace trellim
