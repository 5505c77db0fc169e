#pragma once

#include "documents/error.h"

#include <QList>
#include <QString>

#include <utility>

namespace trellim {

enum class PdoDirection { Transmit, Receive };

enum class Severity { Error, Warning };

// What a place's field names: a grid column (by its title), an XML element
// or an XML attribute.
enum class FieldKind { None, Column, Element, Attribute };

// Where in a project a finding is: the document, in it a table row (a line
// of a CSV file) or a PDO and one of its words, and the field.
struct FindingPlace {
    QString Document;  // "pargen.xml", "var.xml", "pdo.xml" or a file name
    int Row = 0;       // 1-based table row or file line; 0 when none
    PdoDirection Direction = PdoDirection::Transmit;
    int Pdo = 0;       // 1-based PDO of Direction; 0 when none
    int Word = 0;      // 1-based word of the PDO; 0 when none
    FieldKind Kind = FieldKind::None;
    QString Field;     // the column title, element or attribute name; empty when none

    // The document alone; the other functions return a copy with one more part.
    static FindingPlace In(const QString& document);
    FindingPlace AtRow(int row) const;
    FindingPlace AtPdo(PdoDirection direction, int pdo, int word = 0) const;
    FindingPlace AtWord(int word) const;
    FindingPlace AtColumn(const QString& title) const;
    FindingPlace AtElement(const QString& name) const;
    FindingPlace AtAttribute(const QString& name) const;

    bool operator==(const FindingPlace&) const = default;
};

// One fault or remark about a project document: its severity, its place and
// a message that never repeats the place (the formatters below put the two
// together). Readers report an early stop through it, the composer its stop,
// and the editor checks a list of them in the order they are checked.
struct Finding {
    Severity Level = Severity::Error;
    FindingPlace Place;
    QString Message;

    Finding() = default;
    Finding(Severity level, FindingPlace place, QString message)
        : Level(level), Place(std::move(place)), Message(std::move(message)) {}

    bool operator==(const Finding&) const = default;
};

using Findings = QList<Finding>;

// The place as compilers write it: "var.xml:12", "pdo.xml:TP1_W2",
// "pdo.xml:RP3" for a PDO without word, the document alone for neither.
QString PlaceText(const FindingPlace& place);

// The place in words: "var.xml row 3", "pdo.xml transmit PDO 2 word 3",
// "pargen.xml".
QString PlaceWords(const FindingPlace& place);

// One line of text from a message that spans several (a parser's reason,
// "Line: n" and the offending text): the lines trimmed, blank ones dropped,
// joined by blanks.
QString OneLine(const QString& message);

// A finding as compilers report one, on one line and without line end:
// "var.xml:3: error: message", "pdo.xml:TP1_W2: warning: message".
QString FindingLine(const Finding& finding);

// A finding as a sentence for a message box or a line of prose: "var.xml
// row 3: message"; the message alone when the finding has no document.
QString MessageBoxText(const Finding& finding);

// An error that knows where it happened; its text is MessageBoxText(where).
class FindingError : public Error {
public:
    explicit FindingError(Finding where) : Error(MessageBoxText(where)), where_(std::move(where)) {}
    const Finding& where() const noexcept { return where_; }

private:
    Finding where_;
};

} // namespace trellim
