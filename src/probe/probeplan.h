#pragma once

#include "documents/finding.h"
#include "documents/pdosettings.h"
#include "documents/sdovariables.h"
#include "probe/proberequest.h"

#include <QList>

#include <cstdint>
#include <optional>

namespace trellim {

struct ProjectPaths;

// What a probe of a project (or of some of its rows) asks the devices.
struct ProbePlan {
    QList<ProbeRequest> Requests; // in document order
    // Rows and words that cannot be probed (a bad device address, an unknown
    // access type, registers past 65535), and documents not read whole.
    Findings Problems;
    int SkippedRows = 0; // Quantity 0: nothing to read
};

// Adds the SDO grid row with the 1-based number rowNumber: a request, a
// skipped row for Quantity 0, or a problem.
void AddSdoRow(ProbePlan& plan, const SdoGridRow& row, int rowNumber);

// Adds every PDO word 1 to 4 that has both a device address and Add Data, as
// a function 3 read of one register (transmit PDOs first); a word with a bad
// address or Add Data becomes a problem.
void AddPdoWords(ProbePlan& plan, const PdoSettings& settings);

// 1-based SDO rows, both ends included.
struct SdoRowRange {
    int First = 1;
    int Last = SdoGridRowCount;
};

// The project's var.xml rows (those in rows when given) and, when pdoWords is
// set, its pdo.xml words. A document that stops early adds its stop to Problems
// and gives the rows read before it. Never throws.
ProbePlan PlanProjectProbe(const ProjectPaths& paths, std::optional<SdoRowRange> rows, bool pdoWords);

// The connection values pargen.xml holds ("Port", "TimeOut (ms)"): each is
// nullopt, with a problem saying why, when its text is no usable value; no
// file gives 502 and 1000.
struct ProbeConnectionValues {
    std::optional<std::uint16_t> Port;
    std::optional<int> TimeoutMs;
    Findings Problems;
};
ProbeConnectionValues ReadProbeConnectionValues(const QString& generalParametersPath);

} // namespace trellim
