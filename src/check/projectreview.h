#pragma once

#include "check/documentstatus.h"
#include "documents/finding.h"

#include <QList>

#include <atomic>

namespace trellim {

// What the problems panel shows of a project: the project check's findings
// and the documents' status lines, made with one composition of the image.
struct ProjectReview {
    Findings Check;
    QList<DocumentStatus> Statuses;
};

// CheckProject and ProjectDocumentStatus of the project in folder. Stops
// between the check's steps once cancelled is set; the review is then
// incomplete. Never throws. Safe to run on any thread: it shares nothing.
ProjectReview ReviewProject(const QString& folder, const std::atomic_bool& cancelled);

} // namespace trellim
