#pragma once

#include "documents/finding.h"

#include <QString>

#include <optional>

namespace trellim {

// Every fault of the project in folder at once, through the same checks the
// dialogs, "Update Device" and "Create EDS File" use: documents that cannot
// be read (a missing pargen.xml or var.xml is an error, a missing pdo.xml a
// warning), where reading stops early, rows past the 1400 the gateway takes,
// every failing check of the three editors on the values read, whether the
// image would compose, and what the EDS would carry that CANopen tools balk
// at. In document order: pargen.xml, var.xml, pdo.xml, then the image and
// the EDS.
Findings CheckProject(const QString& folder);

// The main window's steps whose run CheckProject foresees.
enum class ProjectStep { CreateEdsFile, UpdateDevice };

// The step a finding of CheckProject says would stop when run now ("\"Update
// Device\" would stop: ..."); nullopt for any other finding.
std::optional<ProjectStep> StepStoppedBy(const Finding& finding);

} // namespace trellim
