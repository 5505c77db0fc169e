#pragma once

#include "documents/finding.h"

#include <QString>

namespace trellim {

// The errors among findings, in their order.
Findings ErrorsOf(const Findings& findings);

// One line per finding, at most limit of them, then "... and N more" for the
// rest.
QString FindingLines(const Findings& findings, int limit);

} // namespace trellim
