#pragma once

#include "documents/finding.h"

#include <QAbstractTableModel>
#include <QIcon>

namespace trellim {

// The findings of a project as rows of a table: the place in words with its
// field ("var.xml row 812, Address Device TCP") and the message on one line.
// Errors come first, each severity in the order the check found them.
class ProblemsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { PlaceColumn, MessageColumn, ColumnCount };

    explicit ProblemsModel(QObject* parent = nullptr);

    // The icons the place column shows for an error and for a warning.
    void SetSeverityIcons(const QIcon& error, const QIcon& warning);
    void SetFindings(const Findings& findings);

    const Findings& AllFindings() const { return findings_; }
    // The finding of a row; nullptr outside the rows.
    const Finding* FindingAt(int row) const;
    // The row of a finding equal to finding; -1 when none.
    int RowOf(const Finding& finding) const;
    int ErrorCount() const { return errors_; }
    int WarningCount() const { return static_cast<int>(findings_.size()) - errors_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Findings findings_;
    int errors_ = 0;
    QIcon errorIcon_;
    QIcon warningIcon_;
};

// The place of a finding in words, with its field when it names one:
// "var.xml row 812, Address Device TCP", "pargen.xml, Port"; "Project" for a
// finding that names no document.
QString ProblemPlaceText(const FindingPlace& place);

// "3 errors, 1 warning", "1 error", "2 warnings" or "No problems found".
QString ProblemsSummary(int errors, int warnings);

} // namespace trellim
