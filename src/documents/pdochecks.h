#pragma once

#include "documents/finding.h"
#include "documents/pdosettings.h"

#include <QString>

namespace trellim {

// The titles of the PDO grid columns that are checked; a finding of
// CheckPdoSettings names its column by one of them in Field.
inline const QString PdoAddDevColumn = QStringLiteral("Add Dev");
inline const QString PdoAddDataColumn = QStringLiteral("Add Data");
inline const QString PdoDeltaSendColumn = QStringLiteral("Delta Send");

// Checks every word of the PDO mapping as the PDO setting dialog does before it saves:
// transmit PDOs 1 to 4, then receive PDOs 1 to 4, words 1 to 4, and in each word the
// device address, the register address and (transmit only) Delta Send. Returns every
// fault in that order, the first being the one the dialog shows; empty when all pass.
// Empty cells always pass; mnemonics are free text.
Findings CheckPdoSettings(const PdoSettings& settings);

// The faults CheckPdoSettings finds in the cells that loading filled completely before it
// stopped at stop (the Stop of ReadPdoSettings), as the dialog would check them: the PDOs
// read before the stop's, the words before its word, and in its word the cells read before
// the element it stopped at. The cell loading stopped in is the stop's own and left out;
// a stop before any PDO leaves nothing.
Findings CheckPdoCellsReadBefore(const PdoSettings& settings, const Finding& stop);

} // namespace trellim
