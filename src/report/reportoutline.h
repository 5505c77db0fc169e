#pragma once

#include "map/maplayout.h"
#include "report/reportcontent.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace trellim {

// A report as headings, paragraphs and tables, the one shape both the HTML
// and the PDF renderer read: the wording of the report lives here only.

// Group rows head the rows after them: one text across the whole row.
enum class RowTone { Plain, Warning, Error, Group };

struct ReportTable {
    QStringList Header;        // repeated on every printed page the table spans
    QList<QStringList> Rows;   // each as long as Header
    QList<RowTone> Tones;      // empty, or one per row
    QList<int> ColumnPercents; // empty, or one share of the width per column
};

using ReportFields = QList<std::pair<QString, QString>>; // label, value

struct ReportBlock {
    enum class Kind { Subheading, Paragraph, Fields, Table, Picture };
    Kind Type = Kind::Paragraph;
    QString Text;                             // Subheading and Paragraph
    RowTone Tone = RowTone::Plain;            // Paragraph: a warning or an error to see at a glance
    ReportFields Fields;                      // Fields
    ReportTable Table;                        // Table
    std::shared_ptr<const MapLayout> Picture; // Picture: the mapping, drawn across the page's width
};

struct ReportSection {
    QString Anchor; // a name for links: "sdo-table"
    QString Title;
    QList<ReportBlock> Blocks;
};

struct ReportOutline {
    QString Title;       // "Project Report: <name>"
    QString ProjectName; // for the printed pages' footer
    QList<ReportSection> Sections;
};

// The report of content: project, general parameters, SDO table, PDO
// mapping, device summary, mapping picture, project check, image and EDS,
// and what was sent to the device, in that order.
ReportOutline BuildReportOutline(const ReportContent& content);

} // namespace trellim
