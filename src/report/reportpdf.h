#pragma once

#include "report/reportoutline.h"

#include <QByteArray>
#include <QStringList>

class QPagedPaintDevice;
class QTextDocument;

namespace trellim {

enum class ReportPageSize { A4, Letter };

// What RenderReportPdf produced: the file's bytes and, page by page, the
// footer text it drew.
struct RenderedPdf {
    QByteArray Bytes;
    QStringList Footers;     // one per page: "Trellim project report: <project> · Page 2 of 9"
    QList<int> SectionPages; // the 1-based page each section starts on

    int PageCount() const { return static_cast<int>(Footers.size()); }
};

// Fills document (empty) with the report laid out on the pages of device,
// less a footer band: headings, paragraphs and tables, each section after
// the first beginning a page, every table's header row on each page it
// spans. Returns the page each section starts on.
QList<int> LayOutReportDocument(const ReportOutline& outline, QTextDocument& document, QPagedPaintDevice& device);

// The report as a PDF of the given page size: the document laid out on the
// page's body and painted page by page, with the project name and the page
// number in a footer. Needs a QGuiApplication (fonts).
RenderedPdf RenderReportPdf(const ReportOutline& outline, ReportPageSize pageSize);

} // namespace trellim
