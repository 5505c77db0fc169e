#pragma once

#include "report/reportoutline.h"
#include "report/reportpdf.h"

#include <QString>

#include <optional>

namespace trellim {

enum class ReportFormat { Html, Pdf };

// The format a file name asks for: ".html" or ".htm" HTML, ".pdf" PDF (any
// case); nullopt for any other name.
std::optional<ReportFormat> ReportFormatOfPath(const QString& path);

// What was written.
struct WrittenReport {
    qsizetype Bytes = 0;
    int Pages = 0; // PDF only; 0 for HTML
};

// Renders outline and replaces the file at path with it, all or nothing
// (page size for PDF only). Throws trellim::Error naming the file when it
// cannot be written; an earlier file then stays whole. PDF needs a
// QGuiApplication.
WrittenReport WriteReportFile(const ReportOutline& outline, const QString& path, ReportFormat format,
                              ReportPageSize pageSize);

} // namespace trellim
