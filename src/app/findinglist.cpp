/*
 * Filters findings down to their errors, keeping their order. It also formats findings as "- "
 * bullet lines for message boxes, capped at a limit with a count of the rest.
 */
#include "findinglist.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace trellim {

Findings ErrorsOf(const Findings& findings)
{
    Findings errors;
    std::copy_if(findings.begin(), findings.end(), std::back_inserter(errors),
                 [](const Finding& finding) { return finding.Level == Severity::Error; });
    return errors;
}

QString FindingLines(const Findings& findings, int limit)
{
    QStringList lines;
    for (qsizetype i = 0; i < findings.size() && i < limit; ++i)
        lines << QStringLiteral("- ") + MessageBoxText(findings.at(i));
    // With 13 findings and limit 10, the text is ten bullet lines and then "... and 3 more".
    if (findings.size() > limit)
        lines << QStringLiteral("... and %1 more").arg(findings.size() - limit);
    return lines.join(u'\n');
}

} // namespace trellim
