/*
 * Turns a report outline into a file. The path's extension picks HTML or PDF, that format's
 * renderer builds the bytes, and SaveFileWhole writes them in one go before the sizes are
 * recorded.
 */
#include "reportwriter.h"

#include "documents/savefile.h"
#include "report/reporthtml.h"

namespace trellim {

std::optional<ReportFormat> ReportFormatOfPath(const QString& path)
{
    if (path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive)
        || path.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive))
        return ReportFormat::Html;
    if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return ReportFormat::Pdf;
    return std::nullopt;
}

WrittenReport WriteReportFile(const ReportOutline& outline, const QString& path, ReportFormat format,
                              ReportPageSize pageSize)
{
    WrittenReport written;
    if (format == ReportFormat::Html) {
        const QByteArray html = RenderReportHtml(outline);
        SaveFileWhole(path, html);
        written.Bytes = html.size();
        return written;
    }
    // Any format other than Html lands here. Pages is filled only on this path, so HTML results
    // keep 0.
    const RenderedPdf pdf = RenderReportPdf(outline, pageSize);
    SaveFileWhole(path, pdf.Bytes);
    written.Bytes = pdf.Bytes.size();
    written.Pages = pdf.PageCount();
    return written;
}

} // namespace trellim
