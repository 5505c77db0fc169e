#pragma once

#include "documents/error.h"

#include <QString>

#include <utility>

namespace trellim {

// Why and where a document's text was refused: not well-formed XML, or past
// one of the load's limits.
struct XmlParseProblem {
    QString Reason;  // "Premature end of document."
    int Line = 0;    // 1-based
    int Column = 0;  // 1-based; 0 when not known
    QString Excerpt; // the first 40 characters of the line, control characters made visible

    // The text the load's error carries: reason, "\nLine: <n>\n", excerpt.
    QString Text() const { return Reason + QStringLiteral("\nLine: ") + QString::number(Line) + u'\n' + Excerpt; }
};

// The load's error for a refused document text; message() is problem().Text().
class XmlParseError : public Error {
public:
    explicit XmlParseError(XmlParseProblem problem) : Error(problem.Text()), problem_(std::move(problem)) {}
    const XmlParseProblem& problem() const noexcept { return problem_; }

private:
    XmlParseProblem problem_;
};

} // namespace trellim
