// The problems panel's background check: one review at a time, requests
// during a review coalesced into one that follows it, a review of a project
// left since dropped.

#include "check/projectreviewer.h"
#include "common/testfiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace trellim;
using namespace trellim::fixtures;

namespace {

// Counts only the findings at Error level in the review's Check list, so a review holding nothing
// but warnings gives 0.
qsizetype Errors(const ProjectReview& review)
{
    return std::count_if(review.Check.cbegin(), review.Check.cend(),
                         [](const Finding& finding) { return finding.Level == Severity::Error; });
}

// Default project documents except pargen, whose Port is overridden; with "70000", above the 0 to
// 65535 the pargen range check allows, a review finds an error.
ProjectDocuments WithPort(const char* port)
{
    ProjectDocuments project;
    project.pargen = PargenXml({{"Port", port}});
    return project;
}

} // namespace

class ProjectReviewerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void RequestsDuringAReview_OneFollowsIt_WithTheLatestFiles()
    {
        QTemporaryDir dir;
        // The project starts with the out-of-range Port, so the first review, if its result were
        // reported, would carry an error.
        const QString folder = WriteProject(dir, WithPort("70000"));
        ProjectReviewer reviewer;
        QSignalSpy reviewed(&reviewer, &ProjectReviewer::Reviewed);

        reviewer.Review(folder);
        // pargen.xml is rewritten with defaults while the first review runs; the follow-up review
        // must read this newer file, which the zero error count below proves.
        WriteFile(folder + QStringLiteral("/pargen.xml"), PargenXml());
        // Three requests while busy must coalesce into a single review after the running one,
        // hence exactly two Reviewed signals.
        for (int i = 0; i < 3; ++i)
            reviewer.Review(folder);
        // QTRY_VERIFY spins the event loop until the reviewer is idle or the timeout passes, so
        // queued Reviewed signals reach the spy.
        QTRY_VERIFY(!reviewer.IsBusy());

        QCOMPARE(reviewed.count(), 2);
        QCOMPARE(reviewed.at(1).at(0).toString(), folder);
        const auto last = reviewed.at(1).at(1).value<ProjectReview>();
        QCOMPARE(Errors(last), 0);
        QCOMPARE(last.Statuses.size(), 4);
    }

    void AnotherFolderAsked_TheRunningReviewIsDropped()
    {
        QTemporaryDir dir;
        const QString first = WriteProject(dir, WithPort("70000"));
        QTemporaryDir otherDir;
        const QString second = WriteProject(otherDir, ProjectDocuments{});
        ProjectReviewer reviewer;
        QSignalSpy reviewed(&reviewer, &ProjectReviewer::Reviewed);

        reviewer.Review(first);
        // Asked for a second folder while the first is under review: the first result is never
        // emitted, and the only signal names the second folder.
        reviewer.Review(second);
        QTRY_VERIFY(!reviewer.IsBusy());

        QCOMPARE(reviewed.count(), 1);
        QCOMPARE(reviewed.at(0).at(0).toString(), second);
        QCOMPARE(Errors(reviewed.at(0).at(1).value<ProjectReview>()), 0);
    }

    void DestroyedDuringAReview_EndsItsThread()
    {
        QTemporaryDir dir;
        const QString folder = WriteProject(dir, ProjectDocuments{});
        auto reviewer = std::make_unique<ProjectReviewer>();
        QSignalSpy reviewed(reviewer.get(), &ProjectReviewer::Reviewed);

        reviewer->Review(folder);
        // Destroying the reviewer mid-review must end its thread; qWait(50) runs the event loop so
        // a stray queued Reviewed would still reach the spy.
        reviewer.reset();
        QTest::qWait(50);

        QCOMPARE(reviewed.count(), 0);
    }
};

QTEST_GUILESS_MAIN(ProjectReviewerTest)
#include "test_projectreviewer.moc"
