#pragma once

#include "report/reportwriter.h"

#include <QString>

class QWidget;

namespace trellim {

enum class ReportRunOutcome { Written, Cancelled };

// Writes the report of the project in folder to path as "Report..." does:
// gathering, laying out and rendering run on a worker thread while a
// progress dialog over parent offers Cancel and the window keeps answering.
// The file is written (whole, or not at all) only when the work finishes
// uncancelled; a cancelled run's worker finishes on its own and its result is
// dropped. Throws trellim::Error when the project cannot be reported or the
// file cannot be written.
ReportRunOutcome RunReport(QWidget* parent, const QString& folder, const QString& path, ReportFormat format,
                           ReportPageSize pageSize);

} // namespace trellim
