#pragma once

#include "documents/finding.h"

#include <QJsonObject>

namespace trellim {

// The one JSON shape of a place, for every command that prints JSON. Each
// member is left out when the place has no such part:
//   "document"  "pargen.xml", "var.xml", "pdo.xml" or a file name
//   "row"       1-based table row or file line
//   "pdo"       the PDO as every surface names it (PdoName): "Transmit PDO 2"
//   "word"      1-based word of the PDO
//   "field"     a column title, element or attribute name, with
//   "fieldKind" "column", "element" or "attribute"
//   "line", "column"  1-based position of a parse error in the document's text
// object gets these members; others it holds stay.
void InsertPlace(QJsonObject& object, const FindingPlace& place);

// A finding: its place as InsertPlace writes it, "rule" (FindingRuleCode;
// left out for a finding without rule), "severity" ("error" or "warning")
// and "message" on one line.
QJsonObject FindingJson(const Finding& finding);

} // namespace trellim
