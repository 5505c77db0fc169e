#pragma once

#include "documents/error.h"

#include <QList>
#include <QString>

#include <utility>

namespace trellim {

enum class PdoDirection { Transmit, Receive };

enum class Severity { Error, Warning };

// One fault or remark about a project document and where it is: the
// document, a table row or a PDO word, and the field (element, attribute or
// grid column). Readers report an early stop through it, the composer its
// stop, and the editor checks a list of them in the order they are checked.
struct Finding {
    Severity Level = Severity::Error;
    QString Document;  // "pargen.xml", "var.xml" or "pdo.xml"
    int Row = 0;       // 1-based table row; 0 when the finding has none
    int Pdo = 0;       // 1-based PDO of Direction; 0 when the finding has none
    PdoDirection Direction = PdoDirection::Transmit;
    int Word = 0;      // 1-based word of the PDO; 0 when none
    QString Field;     // element, attribute or column name; empty when none
    QString Message;   // the text shown to the user

    // "var.xml row 3", "pdo.xml transmit PDO 2 word 3", "pargen.xml".
    QString Place() const;

    bool operator==(const Finding&) const = default;
};

using Findings = QList<Finding>;

// An error that knows where it happened; its message is the finding's.
class FindingError : public Error {
public:
    explicit FindingError(Finding where) : Error(where.Message), where_(std::move(where)) {}
    const Finding& where() const noexcept { return where_; }

private:
    Finding where_;
};

} // namespace trellim
