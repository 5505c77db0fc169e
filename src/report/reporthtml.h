#pragma once

#include "report/reportoutline.h"

#include <QByteArray>

namespace trellim {

// The report as one self-contained HTML file (UTF-8, styles inline, no other
// files): a contents list linking to every section, each section after the
// first on a new printed page, tables whose header row repeats on every
// printed page they span. The mapping picture is drawn inline as SVG when a
// QGuiApplication runs (it measures texts); without one a sentence stands in
// its place.
QByteArray RenderReportHtml(const ReportOutline& outline);

} // namespace trellim
