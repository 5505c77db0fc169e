#pragma once

#include "check/bankcomparison.h"
#include "documents/finding.h"

#include <QString>

#include <atomic>
#include <optional>

namespace trellim {

// Every fault of the project in folder at once, through the same checks the
// dialogs, "Update Device" and "Create EDS File" use: documents that cannot
// be read (a missing pargen.xml or var.xml is an error, a missing pdo.xml a
// warning), where reading stops early, rows past the 1400 the gateway takes,
// every failing check of the three editors on the values read, whether the
// image would compose, and what the EDS would carry that CANopen tools balk
// at, and when the project has decoding.xml its faults (the engineering
// values of rows and PDO words), and what the mapping as a whole shows
// (CheckMapping: registers read or written twice, PDO words not carried).
// In document order: pargen.xml, var.xml, pdo.xml, decoding.xml (faults of
// entries at their rows and words), the mapping, then the image and the EDS.
// A project folder that exists but cannot be read gives one error, "cannot
// read the project folder: permission denied", and nothing else; a
// bin/bank.bin that is not what the documents compose gives a warning.
// Findings about the whole project rather than one document name no
// document in their place.
Findings CheckProject(const QString& folder);

// As CheckProject, for a check in the background: it stops between its steps
// once cancelled is set (the findings are then incomplete), and bank tells
// how bin/bank.bin compares with the image (nullopt when the image does not
// compose or the check was cancelled before).
Findings CheckProject(const QString& folder, const std::atomic_bool& cancelled, std::optional<BankComparison>& bank);

// The main window's steps whose run CheckProject foresees.
enum class ProjectStep { CreateEdsFile, UpdateDevice };

// The step a finding of CheckProject says would stop when run now (an error
// of rule ImageStop or EdsStop); nullopt for any other finding.
std::optional<ProjectStep> StepStoppedBy(const Finding& finding);

} // namespace trellim
