/*
 * Runs the project check, then builds document status lines from the bank comparison the check
 * leaves, skipped once cancelled.
 */
#include "projectreview.h"

#include "check/projectcheck.h"

namespace trellim {

ProjectReview ReviewProject(const QString& folder, const std::atomic_bool& cancelled)
{
    ProjectReview review;
    std::optional<BankComparison> bank;
    review.Check = CheckProject(folder, cancelled, bank);
    if (!cancelled)
        review.Statuses = ProjectDocumentStatus(folder, bank);
    return review;
}

} // namespace trellim
